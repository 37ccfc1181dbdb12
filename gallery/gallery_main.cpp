// gallery_main: the page area and the row of radio buttons that picks the
// page.
#include "gallery/gallery.h"
#include "widgets/KexTextButton.h"

static const KEXCHAR* const NavText[GALLERY_PAGES] = {
    GALLERY_TEXT("Buttons"), GALLERY_TEXT("Text"),   GALLERY_TEXT("Scroll"),
    GALLERY_TEXT("Menus"),   GALLERY_TEXT("Dialog"), GALLERY_TEXT("Motion"),
    GALLERY_TEXT("Slider"),  GALLERY_TEXT("List"),
};

// mPage starts at -1, a value no page has, so the ShowPage(PAGE_BUTTONS) call at the end of the
// constructor passes its Page == mPage check and builds the first page.
gallery_main::gallery_main() : KexWindow(KexRect(0, 0, 479, 271), FRAME_NONE), pPAGE(NULL), mPage(-1)
{
    mColorId[0] = CID_DIALOG;
    for (KEXINT i = 0; i < GALLERY_PAGES; i++) {
        // Each navigation button gets a 59-pixel slot. For example, i = 7 gives a left edge of 3 +
        // 7 * 59 = 416 and a right edge of 416 + 55 = 471, so the eight buttons span the 480-pixel
        // width.
        KEXINT x = 3 + i * GALLERY_NAV_PITCH;
        KexTextButton* pNav =
            new KexTextButton(KexRect(x, GALLERY_NAV_TOP + 3, x + GALLERY_NAV_PITCH - 4, 268), NavText[i],
                              (KEXUSHORT)(ID_NAV_FIRST + i), STYLE_ENABLED | BTN_RADIO | BTN_PART);
        Add(pNav, TRUE);
    }
    ShowPage(PAGE_BUTTONS);
}

void gallery_main::ShowPage(KEXINT Page)
{
    // Asking for the page already shown does nothing, so the page keeps its state. An out-of-range
    // index also does nothing.
    if (Page < 0 || Page >= GALLERY_PAGES || Page == mPage) {
        return;
    }
    if (pPAGE) {
        Destroy(pPAGE);
        pPAGE = NULL;
    }
    mPage = Page;
    // Selecting the radio button here keeps the row in step when the page changes from code, as in
    // the constructor, and not only from a tap.
    KexThing* pNav = Find((KEXUSHORT)(ID_NAV_FIRST + Page), FALSE);
    if (pNav) {
        static_cast<KexButton*>(pNav)->SetSelected(TRUE);
    }
    pPAGE = GalleryMakePage(Page, KexRect(0, 0, 479, GALLERY_NAV_TOP - 1));
    Add(pPAGE, TRUE);
}

KEXINT gallery_main::Message(const KexMessage& Mesg)
{
    if (Mesg.Type >= FIRST_SIGNAL && Mesg.pTarget == this) {
        KEXINT Page = (KEXINT)Mesg.Param - ID_NAV_FIRST;
        // Only the dot-on kind of signal, taken from the low four bits of the type, switches
        // pages. The page index is the id minus 200, so id 203 gives PAGE_MENUS. Every other
        // signal addressed to this window is consumed and returns 0.
        if ((Mesg.Type & 0x0F) == PSF_DOT_ON && Page >= 0 && Page < GALLERY_PAGES) {
            ShowPage(Page);
        }
        return 0;
    }
    return KexWindow::Message(Mesg);
}

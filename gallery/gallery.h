// The widget gallery: screens of our own that show every widget of the
// library in its states. Its simulator, gallerysim, runs it (and kexsim
// --gallery).
#ifndef KEX_GALLERY_GALLERY_H
#define KEX_GALLERY_GALLERY_H

#include "core/kex.h"
#include "platform/kex_platform.h"
#include "widgets/KexWindow.h"

class KexTextBox;
class KexMenu;
class KexDialog;

// 16-bit text from a literal.
#define GALLERY_TEXT(s) reinterpret_cast<const KEXCHAR*>(u##s)

enum GalleryPage {
    PAGE_BUTTONS,
    PAGE_TEXT,
    PAGE_SCROLL,
    PAGE_MENUS,
    PAGE_DIALOG,
    PAGE_MOTION,
    PAGE_SLIDER,
    PAGE_LIST,
    GALLERY_PAGES
};

// Ids of the navigation buttons (one per page) and of the page controls.
enum GalleryIds {
    ID_NAV_FIRST = 200,
    ID_REPEAT = 300,
    ID_OPEN_MENU,
    ID_SHOW_DIALOG,
    ID_FADE,
    ID_SLIDE,
    ID_LEAVE,
    ID_VOLUME,
    ID_LEVEL,
    ID_SPEED,
    ID_HEIGHT,
    ID_PLACES,
    ID_MENU_CHECK = 400,
    ID_MENU_DOT_A,
    ID_MENU_DOT_B,
    ID_MENU_PLAIN,
    ID_MENU_SUB_ONE,
    ID_MENU_SUB_TWO,
    ID_MENU_SUB_OFF
};

// Height of the navigation row at the bottom of the screen, and the pitch
// of its buttons.
const KEXINT GALLERY_NAV_TOP = 238;
const KEXINT GALLERY_NAV_PITCH = 59;

// The gallery's root window: a page above a row of radio buttons that
// choose the page.
class gallery_main : public KexWindow {
public:
    gallery_main();
    KEXINT Message(const KexMessage& Mesg) override;

    void       ShowPage(KEXINT Page);
    KEXINT     Page() const { return mPage; }
    KexWindow* pPAGE;

private:
    KEXINT mPage;
};

// One page of the gallery, built inside Area.
KexWindow* GalleryMakePage(KEXINT Page, const KexRect& Area);

// Application hook of the gallery: waits briefly for the SD card task to
// mount the card, loads gallery.kxr, lets the touch screen be calibrated
// and adds the gallery to the presentation manager; without the resource
// file it shows a notice instead.
void GalleryInitialize(KexPresentationManager* pPresentation);

// The gallery's GUI task and its task template list.
void GalleryTaskMain(uint_32 Param);
extern TASK_TEMPLATE_STRUCT Gallery_template_list[];

#endif  // KEX_GALLERY_GALLERY_H

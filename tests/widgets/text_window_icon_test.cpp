// The text thing, the window (frame, wallpaper, moving and
// resizing, maximise, minimise to an icon and restore, close) and icon.
#include <algorithm>

#include "KexTestSupport.h"

using namespace kextest;

namespace {

// Reads the KEXCHAR text as 16-bit units up to its terminator. A null pointer becomes "<null>", so
// a failed EXPECT_EQ prints a readable value instead of dereferencing null.
std::u16string Text(const KEXCHAR* s)
{
    return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"<null>";
}

// Each test gets a fresh Framework and a ProbeWindow covering 0..479 by 0..271. SetUp pumps the
// queue and draws all invalid areas, so later invalidation checks start from a fully drawn screen.
class WidgetTest : public ::testing::Test {
protected:
    Framework fw;
    ProbeWindow* screen = nullptr;
    void SetUp() override
    {
        screen = new ProbeWindow(KexRect(0, 0, 479, 271));
        fw.PM()->Add(screen, TRUE);
        fw.Pump();
        fw.PM()->DrawInvalid();
    }
    // Tests pass a null target when the message goes through DispatchMessage. They then expect it
    // to reach the window under (x, y).
    KexMessage At(KexThing* target, KEXUSHORT type, int x, int y)
    {
        KexMessage m(target, type);
        m.Point.Set(x, y);
        m.ExtParams[1] = 0;
        return m;
    }
};

TEST_F(WidgetTest, TextByIdFollowsTheLanguage)
{
    static const KEXCHAR english[] = {'O', 'n', 'e', 0};
    static const KEXCHAR spanish[] = {'U', 'n', 'o', 0};
    static const KEXCHAR* const lang0[] = {english};
    static const KEXCHAR* const lang1[] = {spanish};
    static const KEXCHAR* const* const table[] = {lang0, lang1};
    // One page for string id 101 with two language rows: row 0 holds "One" and row 1 holds "Uno".
    KexStringTablePage page = {101, 101, 2, table, nullptr};
    KexResourceManager::AddResource(&page, FALSE);

    KexTextThing* byId = new KexTextThing(KexRect(0, 0, 50, 20), 101, 1, 0, FID_TITLE);
    KexTextThing* defaultFont = new KexTextThing(KexRect(0, 0, 50, 20), 101, 2, 0, FID_DEFAULT);
    screen->Add(byId, TRUE);
    screen->Add(defaultFont, TRUE);
    EXPECT_EQ(u"One", Text(byId->DataGet()));
    // The length counts the terminator: three letters plus one gives 4.
    EXPECT_EQ(4, byId->StrLen());
    EXPECT_EQ(KexResourceManager::GetFont(FID_TITLE), byId->GetFont());

    // One copy is registered under both font ids. After the language change, pointer identity
    // shows that each text re-read its font from the table.
    KexFont replacement = *KexResourceManager::GetFont(FID_DEFAULT);
    KexResourceManager::AddResource(FID_TITLE, &replacement, 0, FALSE);
    KexResourceManager::AddResource(FID_DEFAULT, &replacement, 0, FALSE);
    KexResourceManager::SetCurrentLanguage(1);
    KexMessage change(PM_LANGUAGE_CHANGE);
    screen->Message(change);
    EXPECT_EQ(u"Uno", Text(byId->DataGet()));
    EXPECT_EQ(&replacement, byId->GetFont()) << "font id 2 is refreshed";
    EXPECT_EQ(&replacement, defaultFont->GetFont()) << "font id 0 follows the table too";

    // A direct text leaves the by-id state for good.
    static const KEXCHAR direct[] = {'D', 0};
    // Setting text directly clears the string id, so the next language change leaves "D" in place.
    byId->DataSet(direct);
    EXPECT_EQ(0u, byId->GetStringId());
    screen->Message(change);
    EXPECT_EQ(u"D", Text(byId->DataGet()));
    // The resource manager's current language is static, so it is reset for the tests that follow.
    KexResourceManager::SetCurrentLanguage(0);
    screen->Destroy(byId);
    screen->Destroy(defaultFont);
}

// Choosing a language announces it: every text by id follows, also when
// the queue is full at that moment, and in copy mode too.
TEST_F(WidgetTest, ChoosingALanguageReachesEveryTextEvenPastAFullQueue)
{
    static const KEXCHAR english[] = {'O', 'n', 'e', 0};
    static const KEXCHAR spanish[] = {'U', 'n', 'o', 0};
    static const KEXCHAR* const lang0[] = {english};
    static const KEXCHAR* const lang1[] = {spanish};
    static const KEXCHAR* const* const table[] = {lang0, lang1};
    KexStringTablePage page = {101, 101, 2, table, nullptr};
    KexResourceManager::AddResource(&page, FALSE);
    KexTextThing* plain = new KexTextThing(KexRect(0, 0, 50, 20), 101, 1, 0, FID_TITLE);
    KexTextThing* copy = new KexTextThing(KexRect(0, 30, 50, 50), 101, 2, STYLE_COPY_TEXT, FID_TITLE);
    screen->Add(plain, TRUE);
    screen->Add(copy, TRUE);
    // The first pass switches to language 1 with a free queue. The second pass fills the queue
    // until Push refuses, then switches back to 0. Both texts, plain and copying, must still
    // follow after Pump.
    for (bool full : {false, true}) {
        if (full) {
            KexMessage fill(screen, PM_POINTER_ENTER);
            while (fw.Queue()->Push(fill)) {
            }
        }
        KexResourceManager::SetCurrentLanguage(full ? 0 : 1);
        fw.Pump();
        const char16_t* want = full ? u"One" : u"Uno";
        EXPECT_EQ(want, Text(plain->DataGet())) << full;
        EXPECT_EQ(want, Text(copy->DataGet())) << full;
    }
    screen->Destroy(plain);
    screen->Destroy(copy);
}

// Copy mode allocates the length including the terminator plus slack. "abcde" needs 6 and gets 6 +
// 16 = 22. Ten characters need 11 and still fit. Forty-two need 43 and exceed 22, so the buffer
// grows to 43 + 32 = 75. Empty text frees it entirely.
TEST_F(WidgetTest, CopyModeGrowsItsBufferWithSlack)
{
    KEXCHAR five[6], ten[11], fortyTwo[43];
    AsciiToUnicode(five, "abcde");
    AsciiToUnicode(ten, "0123456789");
    for (int i = 0; i < 42; i++) fortyTwo[i] = 'x';
    fortyTwo[42] = 0;

    KexTextThing* t = new KexTextThing(five, 1, STYLE_COPY_TEXT, 0);
    EXPECT_EQ(6 + 16, t->BufferLen());
    EXPECT_NE(five, t->DataGet()) << "an own copy";
    const KEXCHAR* buffer = t->DataGet();
    t->DataSet(ten);
    EXPECT_EQ(buffer, t->DataGet()) << "11 characters fit in 22";
    EXPECT_EQ(u"0123456789", Text(t->DataGet()));
    t->DataSet(fortyTwo);
    EXPECT_EQ(43 + 32, t->BufferLen());
    EXPECT_EQ(43, t->StrLen());
    KEXCHAR empty[1] = {0};
    t->DataSet(empty);
    EXPECT_EQ(nullptr, t->DataGet());
    EXPECT_EQ(0, t->BufferLen());
    EXPECT_EQ(0, t->StrLen());

    // Not copying: the caller's text is shown as it is.
    KexTextThing* shared = new KexTextThing(five, 2, 0, 0);
    EXPECT_EQ(five, shared->DataGet());
    EXPECT_EQ(0, shared->BufferLen());

    // A hidden text thing does not invalidate; a visible one does.
    screen->Add(t, FALSE);
    fw.PM()->DrawInvalid();
    t->DataSet(ten);
    EXPECT_EQ(nullptr, fw.PM()->InvalidList());
    screen->Add(shared, TRUE);
    fw.PM()->DrawInvalid();
    shared->DataSet(ten);
    EXPECT_EQ(InvalidRects(fw.PM()).size(), 1u);
}

// The frame is 5 pixels per side: 50 wide minus 10 gives a client width of 40. The probes hit the
// top-left corner, the bottom-right corner, the right edge and the interior, returning 5, 10, 8
// and 0.
TEST_F(WidgetTest, CornerResizeIsLimitedByTheClientWidth)
{
    // 50 wide with a thick frame: client width 40.
    KexWindow* w = new KexWindow(KexRect(100, 100, 149, 179), FRAME_THICK);
    fw.PM()->Add(w, TRUE);
    fw.Pump();
    ASSERT_EQ(40, w->GetClient().Width());
    EXPECT_EQ(5, w->BorderContains(KexPoint(103, 103)));
    EXPECT_EQ(10, w->BorderContains(KexPoint(146, 176)));
    EXPECT_EQ(8, w->BorderContains(KexPoint(144, 140)));
    EXPECT_EQ(0, w->BorderContains(KexPoint(120, 140)));

    // A press on the corner sets move mode 5 and captures the pointer, so the later move and
    // release reach this window wherever they land.
    KexMessage down = At(nullptr, PM_LBUTTONDOWN, 103, 103);
    fw.PM()->DispatchMessage(fw.PM(), &down);
    EXPECT_EQ(5, w->MoveMode());
    EXPECT_EQ(w, fw.PM()->PointerOwner());
    KexMessage move = At(nullptr, PM_POINTER_MOVE, 153, 103);
    fw.PM()->DispatchMessage(fw.PM(), &move);
    KexMessage up = At(nullptr, PM_LBUTTONUP, 153, 103);
    fw.PM()->DispatchMessage(fw.PM(), &up);
    fw.Pump();
    // The pointer moved 50 pixels right, but the left edge stops at 136. That leaves the window 14
    // wide.
    EXPECT_EQ(KexRect(136, 100, 149, 179), w->GetReal()) << "the left edge moves by 36 only";
    EXPECT_EQ(0, w->MoveMode());
    EXPECT_FALSE(fw.PM()->IsPointerCaptured());

    // Dragging the whole window by its title: several steps folded in the
    // queue still add up.
    KexMessage begin = At(w, PM_BEGIN_MOVE, 140, 110);
    begin.Param = MOVE_WHOLE;
    w->Message(begin);
    for (int x : {150, 160, 170}) {
        KexMessage step = At(nullptr, PM_POINTER_MOVE, x, 110);
        fw.PM()->DispatchMessage(fw.PM(), &step);
    }
    EXPECT_EQ(1, fw.Pending()) << "resizes of one window are folded";
    KexMessage release = At(nullptr, PM_LBUTTONUP, 170, 110);
    fw.PM()->DispatchMessage(fw.PM(), &release);
    fw.Pump();
    EXPECT_EQ(KexRect(166, 100, 179, 179), w->GetReal());
}

TEST_F(WidgetTest, MaximiseRestoreMinimiseAndBackFromTheIcon)
{
    KexWindow* w = new KexWindow(KexRect(100, 100, 199, 179), FRAME_THICK);
    screen->Add(w, TRUE);
    // Maximising makes the window fill the screen's client rectangle. Restore brings back the
    // rectangle it had before.
    KexMessage max(w, PM_MAXIMIZE);
    w->Message(max);
    EXPECT_TRUE(w->IsMaximized());
    EXPECT_EQ(screen->GetClient(), w->GetReal());
    w->Message(max);  // twice: ignored
    KexMessage restore(w, PM_RESTORE);
    w->Message(restore);
    EXPECT_FALSE(w->IsMaximized());
    EXPECT_EQ(KexRect(100, 100, 199, 179), w->GetReal());

    // The id set here is expected on the icon, which lets the test tell which window the icon
    // stands for.
    w->SetId(44);
    KexMessage min(w, PM_MINIMIZE);
    // Minimising detaches the window at once. The icon only appears once Pump handles the queued
    // PM_ADDICON.
    w->Message(min);
    EXPECT_EQ(nullptr, w->Parent());
    fw.Pump();  // PM_ADDICON
    KexThing* icon = screen->First();
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(OBJ_ICON, icon->Type());
    EXPECT_EQ(44, icon->GetId());
    EXPECT_EQ(w, static_cast<KexIcon*>(icon)->GetProxy());
    // The icon is placed 10 pixels in from the left of the screen's client area.
    EXPECT_EQ(screen->GetClient().Left + 10, icon->GetReal().Left);

    // Releasing on the icon re-adds the proxy window with its old rectangle. The icon's own
    // destruction waits for the next Pump.
    KexMessage up = At(icon, PM_LBUTTONUP, icon->GetReal().Left, icon->GetReal().Top);
    icon->Message(up);
    EXPECT_EQ(screen, w->Parent());
    EXPECT_EQ(KexRect(100, 100, 199, 179), w->GetReal()) << "back with its rectangle";
    fw.Pump();  // the icon's PM_DESTROY
    for (KexThing* p = screen->First(); p; p = p->Next()) EXPECT_NE(OBJ_ICON, p->Type());

    // A modal or fixed window does not minimise.
    KexWindow fixed(KexRect(0, 0, 10, 10), FRAME_THIN);
    screen->Add(&fixed, TRUE);
    KexMessage minFixed(&fixed, PM_MINIMIZE);
    fixed.Message(minFixed);
    EXPECT_EQ(screen, fixed.Parent());
    screen->Remove(&fixed);
}

TEST_F(WidgetTest, CloseAndStandardButtons)
{
    // The destructor bumps a shared counter. That shows deletion happens only when the queue is
    // pumped, not inside Message.
    struct Counted : KexWindow {
        Counted(int* d) : KexWindow(KexRect(10, 10, 100, 100), FRAME_THIN), deaths(d) {}
        ~Counted() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    Counted* w = new Counted(&deaths);
    Probe* plain = new Probe(KexRect(20, 20, 30, 30), 1001);
    Probe* ok = new Probe(KexRect(40, 20, 50, 30), 1002);
    w->Add(plain, TRUE);
    w->Add(ok, TRUE);
    screen->Add(w, TRUE);
    KexMessage click1001(w, KexSignalType(1001, PSF_CLICKED));
    click1001.pSource = plain;
    click1001.Param = 1001;
    // The click on 1001 returns 0 and leaves the window attached. The click on 1002 returns its id
    // and detaches the window.
    EXPECT_EQ(0, w->Message(click1001)) << "1001 is not a closing button";
    EXPECT_EQ(screen, w->Parent());
    KexMessage click1002(w, KexSignalType(1002, PSF_CLICKED));
    click1002.pSource = ok;
    click1002.Param = 1002;
    EXPECT_EQ(1002, w->Message(click1002));
    EXPECT_EQ(nullptr, w->Parent());
    fw.Pump();
    EXPECT_EQ(1, deaths);

    Counted* w2 = new Counted(&deaths);
    screen->Add(w2, TRUE);
    KexMessage close(w2, PM_CLOSE);
    // PM_CLOSE returns 1000 and, like the closing button, deletes the window on the next Pump.
    EXPECT_EQ(1000, w2->Message(close));
    fw.Pump();
    EXPECT_EQ(2, deaths);
}

TEST_F(WidgetTest, TiledWallpaperKeepsTheFillOnlyWhenTransparent)
{
    // The 2x2 tile has colour at (0,0) and (1,1) and zero pixels at (1,0) and (0,1). Tiled from
    // the client corner, screen (201,1) maps to tile (1,1) and (201,0) maps to the zero at (1,0).
    std::vector<KEXCOLOR> pixels = {0xFF112233u, 0u, 0u, 0xFF112233u};
    KexBitmap opaque = {0, 32, 2, 2, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
    KexBitmap holes = {BITMAP_TRANSPARENT, 32, 2, 2, 0,
                       reinterpret_cast<KEXUBYTE*>(pixels.data())};
    KexResourceManager::AddResource(70, &opaque, 0, FALSE);
    KexResourceManager::AddResource(71, &holes, 0, FALSE);
    KexWindow* a = new KexWindow(KexRect(0, 0, 99, 99));
    KexWindow* b = new KexWindow(KexRect(200, 0, 299, 99));
    a->SetWallpaper(70, 1);
    b->SetWallpaper(71, 1);
    screen->Add(a, TRUE);
    screen->Add(b, TRUE);
    fw.PM()->DrawInvalid();
    MemScreen* s = fw.Screen();
    EXPECT_EQ(0xFF112233u, s->Pixel(0, 0));
    EXPECT_EQ(0u, s->Pixel(1, 0) & 0xFFFFFFu) << "opaque tiles cover the client";
    EXPECT_EQ(0xFF112233u, s->Pixel(201, 1));
    EXPECT_EQ(KexResourceManager::GetColor(CID_CLIENT), s->Pixel(201, 0))
        << "holes show the client colour";
    // Both ids are unregistered so later tests find no bitmap pointing into this test's local
    // pixel vector.
    KexResourceManager::AddResource(70, (const KexBitmap*)nullptr, 0, FALSE);
    KexResourceManager::AddResource(71, (const KexBitmap*)nullptr, 0, FALSE);
}

TEST_F(WidgetTest, IconsDrawTheirBitmapAndSignalWhenEnabled)
{
    // The icon built from a bitmap id alone takes the bitmap's size, 0..63 by 0..31.
    std::vector<KEXCOLOR> pixels(64 * 32, 0xFF445566u);
    KexBitmap bmp = {0, 32, 64, 32, 0, reinterpret_cast<KEXUBYTE*>(pixels.data())};
    KexResourceManager::AddResource(92, &bmp, 0, FALSE);
    KexIcon* sized = new KexIcon(92, 3, 0);
    EXPECT_EQ(KexRect(0, 0, 63, 31), sized->GetReal());
    KexIcon* placed = new KexIcon(KexRect(100, 50, 439, 94), 92, 4, STYLE_ENABLED);
    EXPECT_EQ(KexRect(100, 50, 439, 94), placed->GetClient());
    screen->Add(sized, TRUE);
    screen->Add(placed, TRUE);
    fw.PM()->DrawInvalid();
    MemScreen* s = fw.Screen();
    // The placed icon is wider than its bitmap. The bitmap is drawn once from the client's
    // top-left: (163,81) is its last pixel, 100 + 63 and 50 + 31, and (164,81) already shows the
    // client colour.
    EXPECT_EQ(0xFF445566u, s->Pixel(100, 50));
    EXPECT_EQ(0xFF445566u, s->Pixel(163, 81));
    EXPECT_EQ(KexResourceManager::GetColor(CID_CLIENT), s->Pixel(164, 81));

    // Only the enabled icon turns a press into a clicked signal with its id 4. The press on the
    // icon with style 0 reaches the screen as a plain PM_LBUTTONDOWN.
    KexMessage down(placed, PM_LBUTTONDOWN);
    placed->Message(down);
    KexMessage downPlain(sized, PM_LBUTTONDOWN);
    sized->Message(downPlain);
    fw.Pump();
    EXPECT_EQ(screen->mSignals, (std::vector<KEXUSHORT>{KexSignalType(4, PSF_CLICKED)}));
    EXPECT_EQ(1, std::count(screen->mTypes.begin(), screen->mTypes.end(),
                            (KEXUSHORT)PM_LBUTTONDOWN)) << "the plain icon's press bubbles";

    placed->SetIcon(0u);
    screen->Invalidate();  // the icon paints no background of its own
    fw.PM()->DrawInvalid();
    EXPECT_EQ(KexResourceManager::GetColor(CID_CLIENT), s->Pixel(100, 50)) << "blank";
    KexIcon none(KexRect(0, 0, 1, 1), 0, 0, 0);
    // An id with no registered bitmap yields the empty rectangle 0,0,-1,-1.
    KexIcon noBitmap(12345u, 0, 0);
    EXPECT_EQ(KexRect(0, 0, -1, -1), noBitmap.GetReal());
    KexResourceManager::AddResource(92, (const KexBitmap*)nullptr, 0, FALSE);
}

}  // namespace

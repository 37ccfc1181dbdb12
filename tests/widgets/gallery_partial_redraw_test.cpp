// The widgets' own drawing, redrawn in pieces: every page of the widget
// gallery (with the demo's resources.kxr: fonts of every depth, gradients,
// bitmaps), an open menu and the fading and sliding windows of the motion
// page (overlay and blending surfaces composed over the base), redrawn by
// the draw pass through a random split of the screen into 1 to 8 invalid
// areas, must give the frame that a redraw of the whole screen gives, at
// every processor level. KEX_PARTIAL_SPLITS sets how many splits each page
// and level is redrawn through; a failure names its page, level and split.
#include <cstdlib>
#include <random>
#include <sstream>

#include "WidgetTestSupport.h"
#include "gallery/gallery.h"
#include "screendrv/KexRowLevels.h"
#include "tests/support/HostFile.h"
#include "tests/support/RandomSplit.h"

using namespace kextest;

namespace {

const KEXCOLOR kScribble = 0xFF123457;  // nothing in the gallery draws this colour

class GalleryInPieces : public WidgetFixture {
protected:
    void SetUp() override
    {
        HostFile File(KEX_RESOURCE_FILE);
        ASSERT_TRUE(File.IsOpen()) << KEX_RESOURCE_FILE;
        ASSERT_TRUE(KexResourceManager::LoadResourceFile(&File, 0));
        KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), 0);
        fw.Pump();
        main = new gallery_main();
        fw.PM()->Add(main, TRUE);
        fw.Pump();
        Redraw();
    }

    // Every screen surface (the base and the windows' own) scribbled over,
    // then the areas redrawn by one draw pass; the composed frame.
    std::vector<KEXCOLOR> Redrawn(const std::vector<KexRect>& Areas)
    {
        for (DrawSurface* p = fw.Screen()->GetSurfaceList(); p; p = p->pNext) {
            if ((p->Type & SURF_SCREEN) && p->pMap && p->pMap->pStart) {
                KEXCOLOR* px = (KEXCOLOR*)p->pMap->pStart;
                std::fill(px, px + (size_t)p->pMap->Width * p->pMap->Height, kScribble);
            }
        }
        for (const KexRect& a : Areas) {
            fw.PM()->Invalidate(fw.PM(), a);
        }
        Redraw();
        return fw.Screen()->mFrame;
    }

    // "" when every split of the screen redraws what the whole redraw does.
    std::string CheckInPieces(const char* Page)
    {
        const KexRect All = fw.PM()->GetReal();
        const unsigned Splits = EnvNumber("KEX_PARTIAL_SPLITS", 6);
        KEXINT Count = 0;
        const KexRowLevel* const* pLevels = KexRowLevelList(&Count);
        std::vector<KEXCOLOR> First;
        std::string Fault;
        for (KEXINT Level = 0; Level < Count && Fault.empty(); ++Level) {
            const KexRowLevel* pOld = KexUseRowLevel(pLevels[Level]);
            const std::vector<KEXCOLOR> Whole = Redrawn({All});
            if (Level == 0) {
                First = Whole;
            }
            std::mt19937 Rng(1234);
            for (unsigned Split = 0; Split < Splits && Fault.empty(); ++Split) {
                const std::vector<KexRect> Pieces = RandomSplit(Rng, All, 1 + (int)(Rng() % 8));
                const std::vector<KEXCOLOR> Part = Redrawn(Pieces);
                for (size_t i = 0; i < Part.size(); ++i) {
                    const KEXCOLOR Want = Level == 0 ? Whole[i] : First[i];
                    if (Part[i] != Want || Whole[i] != First[i]) {
                        std::ostringstream os;
                        os << Page << ", " << pLevels[Level]->Name << ", split " << Split << " into";
                        for (const KexRect& p : Pieces) os << " " << p;
                        os << ": pixel (" << i % All.Width() << "," << i / All.Width() << ") is 0x"
                           << std::hex << Part[i] << ", the whole redraw gives 0x" << Whole[i]
                           << " (0x" << First[i] << " at " << pLevels[0]->Name << ")";
                        Fault = os.str();
                        break;
                    }
                }
            }
            KexUseRowLevel(pOld);
        }
        return Fault;
    }

    void Page(KEXINT n)
    {
        Tap(3 + GALLERY_NAV_PITCH * n + GALLERY_NAV_PITCH / 2, 255);
        fw.Pump();
        Redraw();
        ASSERT_EQ(main->Page(), n);
    }

    gallery_main* main = nullptr;
};

TEST_F(GalleryInPieces, EveryPageRedrawsInPiecesAsWhole)
{
    const char* Names[GALLERY_PAGES] = {"buttons", "text", "scroll", "menus", "dialog", "motion", "slider", "list"};
    for (KEXINT n = 0; n < GALLERY_PAGES; ++n) {
        Page(n);
        if (n == PAGE_MOTION) {
            for (int t = 0; t < 4; t++) Tick();  // a window fading in, one sliding
        }
        EXPECT_EQ("", CheckInPieces(Names[n]));
    }
    // An open pop-up menu over its page.
    Page(PAGE_MENUS);
    Tap(330, 25);
    fw.Pump();
    Redraw();
    ASSERT_EQ(fw.PM()->First()->Type(), OBJ_MENU);
    EXPECT_EQ("", CheckInPieces("menus with the menu open"));
}

}  // namespace

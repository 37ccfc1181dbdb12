// Incremental drawing against drawing from scratch: after any change to the
// tree, the draw pass must leave exactly the picture that a full redraw of
// the same tree gives, and every screen pixel must belong to the viewport
// list of the one visible window that is seen there. Random scenes check it
// step by step (KEX_SCENE_SEEDS sets how many, KEX_SCENE_SEED replays one);
// the small cases below are the faults it found, kept as plain examples.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "KexTestSupport.h"

using namespace kextest;

namespace {

// A thing takes part in the viewport checks only when it has both flags; panels never have
// STAT_OWNS_VIEWPORTS (see IsWindow below), so they and anything hidden are left out.
bool OwnsVisibleViewports(const KexThing* t)
{
    return t->StatusIs(STAT_OWNS_VIEWPORTS) && t->StatusIs(STAT_VISIBLE);
}

// Builds the reference owner map: t first paints its clip with itself, then its window children
// paint over it, so the deepest window wins each pixel; only children with visible viewports are
// followed, so a hidden window's subtree leaves its parent showing.
void PaintExpected(const KexThing* t, std::vector<const KexThing*>& map, int w, int h)
{
    // Clamping to the screen, 0..w-1 inclusive, keeps indices in range; an empty clip such as Left
    // > Right makes the loops run zero times.
    KexRect r = t->GetClip() & KexRect(0, 0, w - 1, h - 1);
    for (int y = r.Top; y <= r.Bottom; y++) {
        for (int x = r.Left; x <= r.Right; x++) map[(size_t)y * w + x] = t;
    }
    // Children are listed front to back, First being the front, so the walk starts from the last
    // one and goes back up, letting front siblings paint over the ones behind.
    const KexThing* last = t->First();
    while (last && last->Next()) last = last->Next();
    for (const KexThing* c = last; c; c = c->Prev()) {
        if (OwnsVisibleViewports(c)) PaintExpected(c, map, w, h);
    }
}

// Adds one to every screen pixel covered by each viewport of a visible window and records that
// window as the pixel's owner, then descends into the children of every visible thing, panels
// included.
void CountViewports(const KexThing* t, std::vector<int>& count,
                    std::vector<const KexThing*>& owner, int w, int h)
{
    if (OwnsVisibleViewports(t)) {
        for (Viewport* v = t->ViewportList(); v; v = v->pNext) {
            KexRect r = v->View & KexRect(0, 0, w - 1, h - 1);
            for (int y = r.Top; y <= r.Bottom; y++) {
                for (int x = r.Left; x <= r.Right; x++) {
                    // Viewports of one list or of two windows that overlap push a pixel's count to
                    // 2 or more; a pixel no list covers stays at 0. Either way the check fails.
                    count[(size_t)y * w + x]++;
                    owner[(size_t)y * w + x] = t;
                }
            }
        }
    }
    // A thing without STAT_VISIBLE cuts off its whole subtree, whether or not its children carry
    // the flag themselves.
    if (!t->StatusIs(STAT_VISIBLE)) return;
    for (const KexThing* c = t->First(); c; c = c->Next()) CountViewports(c, count, owner, w, h);
}

// Every pixel lies in exactly one visible viewport list: that of the
// deepest, front-most visible window whose clip holds it.
std::string CheckViewportOwners(Framework& fw)
{
    KexPresentationManager* pm = fw.PM();
    // Called before any list is read, so the check sees the lists as they are after the latest
    // change rather than whatever was generated earlier.
    pm->CheckGenerateViewportList();
    const int w = pm->GetReal().Width(), h = pm->GetReal().Height();
    // Static so the buffers are allocated once across the many random steps, for example 160 x 90
    // = 14400 entries; the assign calls below reset them on every call.
    static std::vector<const KexThing*> expected, owner;
    static std::vector<int> count;
    expected.assign((size_t)w * h, nullptr);
    owner.assign((size_t)w * h, nullptr);
    count.assign((size_t)w * h, 0);
    // The presentation manager is painted without any flag test, so every pixel has an expected
    // owner; CountViewports does test its flags, so it must own visible viewports for the counts
    // to reach 1.
    PaintExpected(pm, expected, w, h);
    CountViewports(pm, count, owner, w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            size_t i = (size_t)y * w + x;
            // Stops at the first bad pixel in row-major order, since one pixel is enough to locate
            // the fault and later ones usually follow from it.
            if (count[i] != 1 || owner[i] != expected[i]) {
                std::ostringstream os;
                os << "pixel (" << x << "," << y << ") lies in " << count[i]
                   << " viewports; its owner is " << (owner[i] == expected[i] ? "" : "not ")
                   << "the window seen there";
                return os.str();
            }
        }
    }
    // An empty string means success, the same convention DrawAndCompare uses, so callers can write
    // EXPECT_EQ("", ...).
    return "";
}

// Each test gets a 480 x 272 ProbeWindow (edges are inclusive, so 0..479 is 480 pixels) on the
// presentation manager as its drawing area.
class SceneTest : public ::testing::Test {
protected:
    Framework fw;
    ProbeWindow* win = nullptr;

    void SetUp() override
    {
        win = new ProbeWindow(KexRect(0, 0, 479, 271));
        fw.PM()->Add(win, TRUE);
        // Drawing once here clears the invalid area left by adding the window, so InvalidRects in
        // a test shows only what the test's own change caused.
        fw.PM()->DrawInvalid();
    }
    KEXCOLOR At(int x, int y) const { return fw.Screen()->SurfacePixel(x, y); }
    static KEXCOLOR Colour(KEXUINT id) { return KexResourceManager::GetColor(id); }
};

// back spans 10..109 and front spans 50..149, so (60,60) lies in both and front, added later, must
// stay on top; uncle covers x 0..24, y 30..49, which holds (22,35) over nested (20..44).
TEST_F(SceneTest, RedrawingABackThingKeepsTheSiblingInFrontOnTop)
{
    Panel* back = new Panel(KexRect(10, 10, 109, 109), CID_RED);
    Panel* front = new Panel(KexRect(50, 50, 149, 149), CID_BLUE);
    Panel* nested = new Panel(KexRect(20, 20, 44, 44), CID_YELLOW);
    Panel* uncle = new Panel(KexRect(0, 30, 24, 49), CID_CYAN);
    back->Add(nested, TRUE);
    win->Add(back, TRUE);
    win->Add(front, TRUE);
    win->Add(uncle, TRUE);
    EXPECT_EQ("", DrawAndCompare(fw));

    // Recolouring invalidates back alone; the incremental draw must repaint only back's uncovered
    // part and keep front over the shared square 50..109.
    back->SetColor(0, CID_GREEN);  // only the back one is invalid
    EXPECT_EQ("", DrawAndCompare(fw));
    EXPECT_EQ(Colour(CID_GREEN), At(12, 12));
    EXPECT_EQ(Colour(CID_BLUE), At(60, 60));
    nested->SetColor(0, CID_MAGENTA);  // in front of its parent's siblings' backs
    EXPECT_EQ("", DrawAndCompare(fw));
    EXPECT_EQ(Colour(CID_MAGENTA), At(30, 30));
    EXPECT_EQ(Colour(CID_CYAN), At(22, 35));
}

// a is 100..199 and b is 150..249, so they share 150..199 on both axes; c at 300..399 overlaps
// neither.
TEST_F(SceneTest, MoveToFrontRedrawsWhereEveryPassedSiblingCoveredIt)
{
    // In front-to-back order C, B, A, where A overlaps B only.
    Panel* a = new Panel(KexRect(100, 100, 199, 199), CID_RED);
    Panel* b = new Panel(KexRect(150, 150, 249, 249), CID_GREEN);
    Panel* c = new Panel(KexRect(300, 10, 399, 99), CID_BLUE);
    win->Add(a, TRUE);
    win->Add(b, TRUE);
    win->Add(c, TRUE);
    EXPECT_EQ("", DrawAndCompare(fw));
    ASSERT_EQ(Colour(CID_GREEN), At(160, 160));
    win->MoveToFront(a);
    EXPECT_EQ(a, win->First());
    // MoveToFront passes both c and b, but only b covers a, so the single invalid rectangle is the
    // a/b overlap and c adds nothing.
    EXPECT_EQ(std::vector<KexRect>{KexRect(150, 150, 199, 199)}, InvalidRects(fw.PM()));
    EXPECT_EQ("", DrawAndCompare(fw));
    EXPECT_EQ(Colour(CID_RED), At(160, 160));
}

// parent is added hidden and child is added hidden inside it, so showing child alone must not make
// it visible or invalidate anything while its parent stays hidden.
TEST_F(SceneTest, ShowingAChildOfAHiddenThingDrawsNothing)
{
    Panel* parent = new Panel(KexRect(10, 10, 209, 209), CID_RED);
    Panel* child = new Panel(KexRect(20, 20, 59, 59), CID_BLUE);
    win->Add(parent, FALSE);
    parent->Add(child, FALSE);
    EXPECT_TRUE(parent->Show(child));
    EXPECT_FALSE(child->StatusIs(STAT_VISIBLE | STAT_HIDDEN));
    EXPECT_TRUE(InvalidRects(fw.PM()).empty());
    EXPECT_EQ("", DrawAndCompare(fw));
    EXPECT_NE(Colour(CID_BLUE), At(30, 30));

    win->Show(parent);  // the child comes with it
    EXPECT_TRUE(child->StatusIs(STAT_VISIBLE));
    EXPECT_EQ("", DrawAndCompare(fw));
    EXPECT_EQ(Colour(CID_BLUE), At(30, 30));
}

// outer has a thin frame and spans 10..109 while inner spans 60..159, so inner's viewports must be
// cut at outer's client edge; a and b overlap at 80..89.
TEST_F(SceneTest, ViewportsOfANestedWindowStayInsideItsParent)
{
    // inner sticks out of outer; rearranging inner's own child windows
    // regenerates inner's lists alone.
    KexWindow* outer = new KexWindow(KexRect(10, 10, 109, 109), FRAME_THIN);
    KexWindow* inner = new KexWindow(KexRect(60, 60, 159, 159), FRAME_THIN);
    KexWindow* a = new KexWindow(KexRect(70, 70, 89, 89));
    KexWindow* b = new KexWindow(KexRect(80, 80, 99, 99));
    inner->Add(a, TRUE);
    inner->Add(b, TRUE);
    outer->Add(inner, TRUE);
    win->Add(outer, TRUE);
    EXPECT_EQ("", DrawAndCompare(fw));
    inner->MoveToFront(a);
    // Reordering inner's children moves only inner's lists, so regeneration starts at inner rather
    // than at the presentation manager.
    EXPECT_EQ(inner, fw.PM()->ViewportChangeStart());
    EXPECT_EQ("", CheckViewportOwners(fw));
    EXPECT_EQ("", DrawAndCompare(fw));
}

// ---------------------------------------------------------------------------
// Random scenes

const KEXUINT kColours[] = {CID_RED,   CID_GREEN,    CID_BLUE,      CID_YELLOW,
                            CID_CYAN,  CID_MAGENTA,  CID_BROWN,     CID_LIGHTGRAY,
                            CID_WHITE, CID_DARKGRAY, CID_LIGHTRED,  CID_LIGHTBLUE};

// Drives one random scene from a seed: mThings holds every thing the scene created, and mIds holds
// the matching id at the same index, so the two vectors must always be changed together.
class RandomScene {
public:
    RandomScene(Framework& fw, unsigned seed) : mFw(fw), mRng(seed) {}
    // Roots are collected first and deleted afterwards; a root's descendants still have a parent,
    // so they are skipped here and go with their root rather than being deleted twice.
    ~RandomScene()
    {
        // Detached subtrees belong to the scene; the framework deletes the rest.
        std::vector<KexThing*> roots;
        for (KexThing* t : mThings) {
            if (!t->Parent()) roots.push_back(t);
        }
        for (KexThing* t : roots) delete t;
    }

    // One random change; returns its description.
    std::string Step()
    {
        KexPresentationManager* pm = mFw.PM();
        std::ostringstream os;
        // Operations by weight: mostly growing and rearranging the tree.
        static const int kOps[] = {0, 0, 0, 0, 2, 2, 3, 4, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11};
        // The first six steps always add, so the tree has content. After that, adding is drawn 4
        // times in 18, re-add, resize, show, move to front and colour 2 times each, and the rest
        // once each; op 11 lands in the default case.
        int op = mSteps++ < 6 ? 0 : kOps[Pick((int)(sizeof kOps / sizeof kOps[0]))];
        // t is picked before op is known; with no things yet it is null and the step falls back to
        // adding.
        KexThing* t = mThings.empty() ? nullptr : mThings[Pick((int)mThings.size())];
        if (op == 0 || !t) {
            // The very first thing is always a window. After that a window comes one time in
            // three, so panels have windows to sit in.
            bool window = mThings.empty() || Pick(3) == 0;
            KexThing* parent = window ? PickWindowParent() : PickAnyParent();
            KexThing* fresh = window ? MakeWindow() : MakePanel();
            // One add in six is hidden, which exercises showing and hiding later on.
            bool draw = Pick(6) != 0;
            // Pushed before Add because Make* already pushed the id; this keeps mThings and mIds
            // aligned index for index.
            mThings.push_back(fresh);
            os << "add new " << Name(fresh) << " to " << Name(parent) << (draw ? "" : " hidden");
            parent->Add(fresh, draw);
            return os.str();
        }
        os << Name(t) << ": ";
        switch (op) {
        case 2: {
            // A thing still attached is re-added to its own parent, which brings it to the front.
            // A detached one, left by remove, is attached to a freshly picked parent and is
            // visible three times in four.
            if (t->Parent()) {
                os << "add again (to the front)";
                t->Parent()->Add(t, TRUE);
            } else {
                KexThing* parent = IsWindow(t) ? PickWindowParent() : PickAnyParent();
                os << "add to " << Name(parent);
                parent->Add(t, Pick(4) != 0);
            }
            break;
        }
        case 3:
            os << "remove";
            // Detached things stay in mThings and can be picked again, so every operation that
            // needs a parent checks for one first.
            if (t->Parent()) t->Parent()->Remove(t);
            break;
        case 4: {
            KexRect r = RandomRect(IsWindow(t));
            os << "resize to " << r;
            t->Resize(r);
            break;
        }
        case 5:
            os << "hide";
            if (t->Parent()) t->Parent()->Hide(t);
            break;
        case 6:
            os << "show";
            if (t->Parent()) t->Parent()->Show(t);
            break;
        case 7:
        case 8:
            os << "move to front";
            if (t->Parent()) t->Parent()->MoveToFront(t);
            break;
        case 9: {
            KEXUINT c = kColours[Pick(12)];
            os << "colour " << c;
            t->SetColor(0, c);
            break;
        }
        case 10: {
            bool self = Pick(2) == 0;
            os << (self ? "destroys itself" : "destroyed");
            // Forgotten before destruction so mThings never holds a pointer to a deleted thing,
            // including any of its descendants.
            Forget(t);
            if (self) {
                t->Destroy(t);
                // A self-destroy detaches the thing at once but defers its deletion to a queued
                // message; the pump delivers that message now.
                if (!t->Parent()) mFw.Pump();  // the deferred deletion
            } else {
                pm->Destroy(t);
            }
            break;
        }
        // Covers op 11: a panel-sized random rectangle is invalidated on t without changing the
        // tree, checking that redrawing unchanged content gives the same picture.
        default: {
            KexRect r = RandomRect(false);
            os << "invalidate " << r;
            t->Invalidate(r);
            break;
        }
        }
        return os.str();
    }

private:
    // Modulo of the generator's output gives 0..n-1; n must be positive. Pick(3) == 0 therefore
    // holds about one time in three.
    int Pick(int n) { return (int)(mRng() % (unsigned)n); }

    static bool IsWindow(const KexThing* t) { return t->StatusIs(STAT_OWNS_VIEWPORTS); }

    // Names appear in the failure log: "pm", "w" or "p" with the scene id, or "?" for something no
    // longer tracked.
    std::string Name(const KexThing* t) const
    {
        if (t == mFw.PM()) return "pm";
        for (size_t i = 0; i < mThings.size(); i++) {
            if (mThings[i] == t) return (IsWindow(t) ? "w" : "p") + std::to_string(mIds[i]);
        }
        return "?";
    }

    // Walks parent links up; only a chain that reaches the presentation manager counts, so things
    // inside a detached subtree give false. The presentation manager itself gives true.
    bool InTree(const KexThing* t) const
    {
        while (t && t != mFw.PM()) t = t->Parent();
        return t != nullptr;
    }

    KexThing* PickWindowParent()
    {
        // The presentation manager is always a candidate, so the pick never draws from an empty
        // vector.
        std::vector<KexThing*> c{mFw.PM()};
        for (KexThing* t : mThings) {
            if (IsWindow(t) && InTree(t)) c.push_back(t);
        }
        return c[Pick((int)c.size())];
    }

    // Panels may go under any attached thing, panels and windows alike; with none attached, the
    // window rule still gives the presentation manager.
    KexThing* PickAnyParent()
    {
        std::vector<KexThing*> c;
        for (KexThing* t : mThings) {
            if (InTree(t)) c.push_back(t);
        }
        return c.empty() ? PickWindowParent() : c[Pick((int)c.size())];
    }

    // Mostly inside the screen, sometimes across its edges.
    KexRect RandomRect(bool window)
    {
        const int sw = mFw.PM()->GetReal().Width(), sh = mFw.PM()->GetReal().Height();
        // On the 160 x 90 desktop a window gets width 4 + Pick(106), that is 4..109, and height
        // 4..63; a panel gets width 4..56 and height 4..33.
        int w = 4 + Pick(window ? sw * 2 / 3 : sw / 3), h = 4 + Pick(window ? sh * 2 / 3 : sh / 3);
        // Subtracting 8 + w/4 lets rectangles start left of or above the screen. For w = 40, x
        // runs from -18 to 157, so the right edge can pass 159 as well.
        int x = Pick(sw + 16) - 8 - w / 4, y = Pick(sh + 16) - 8 - h / 4;
        // Right is x + w - 1, so with inclusive edges Width() is exactly w.
        return KexRect(x, y, x + w - 1, y + h - 1);
    }

    KexThing* MakeWindow()
    {
        KexWindow* w = new KexWindow(RandomRect(true), Pick(2) ? FRAME_THIN : FRAME_NONE);
        w->SetColor(0, kColours[Pick(12)]);
        // One window in six is topmost, so sibling grouping is exercised by the random steps too.
        if (Pick(6) == 0) w->AddStatus(STAT_TOPMOST);
        mIds.push_back(mNextId++);
        return w;
    }

    KexThing* MakePanel()
    {
        Panel* p = new Panel(RandomRect(false), kColours[Pick(12)]);
        if (Pick(6) == 0) p->AddStatus(STAT_TOPMOST);
        // One panel in eight is non-client, so it is clipped to its parent's whole rectangle
        // instead of the client area.
        if (Pick(8) == 0) p->AddStatus(STAT_NONCLIENT);
        mIds.push_back(mNextId++);
        return p;
    }

    // Drops t and its descendants from the scene's list before deletion.
    void Forget(KexThing* t)
    {
        // Runs backwards so erasing an entry never shifts one not yet checked; IsDescendentOf
        // catches the whole subtree of t.
        for (size_t i = mThings.size(); i-- > 0;) {
            if (mThings[i] == t || mThings[i]->IsDescendentOf(t)) {
                mThings.erase(mThings.begin() + i);
                mIds.erase(mIds.begin() + i);
            }
        }
    }

    // The framework must outlive the scene. The seeded generator makes every run of a seed repeat
    // the same steps, and mNextId is never reused, so names in a log stay unique after things are
    // forgotten.
    Framework& mFw;
    std::mt19937 mRng;
    std::vector<KexThing*> mThings;
    std::vector<int> mIds;
    int mNextId = 1;
    int mSteps = 0;
};

unsigned EnvNumber(const char* name, unsigned fallback)
{
    const char* v = std::getenv(name);
    // An unset or empty variable gives the fallback; text that is not a number gives 0 from
    // strtoul, which for KEX_SCENE_SEED means running every seed.
    return v && *v ? (unsigned)std::strtoul(v, nullptr, 10) : fallback;
}

TEST(RandomScenes, IncrementalDrawingMatchesAFullRedraw)
{
    const unsigned seeds = EnvNumber("KEX_SCENE_SEEDS", 200);
    const unsigned only = EnvNumber("KEX_SCENE_SEED", 0);
    const int steps = 40;
    // With KEX_SCENE_SEED set, the loop runs that one seed; otherwise it runs seeds
    // 1..KEX_SCENE_SEEDS, and 0 seeds runs none.
    for (unsigned seed = only ? only : 1; seed <= (only ? only : seeds); seed++) {
        // A small desktop in a corner of the screen keeps every step cheap.
        Framework fw([](const KexRect&) -> KexPresentationManager* {
            return new KexPresentationManager(KexRect(0, 0, 159, 89));
        });
        // The result is ignored; this first draw only gives the incremental checks a drawn
        // starting picture.
        DrawAndCompare(fw);  // the empty desktop
        RandomScene scene(fw, seed);
        if (std::getenv("KEX_SCENE_TRACE")) std::fprintf(stderr, "seed %u\n", seed);
        std::vector<std::string> log;
        for (int i = 0; i < steps; i++) {
            log.push_back(scene.Step());
            if (std::getenv("KEX_SCENE_TRACE")) std::fprintf(stderr, "%s\n", log.back().c_str());
            // Pumping first delivers queued messages, such as deferred deletions and timer
            // expiries, so the draw and the check see the tree as it settles.
            fw.Pump();
            std::string fault = DrawAndCompare(fw);
            // The owner check runs only when the pictures match, so each failure reports a single
            // fault.
            if (fault.empty()) fault = CheckViewportOwners(fw);
            if (!fault.empty()) {
                std::ostringstream os;
                for (size_t j = 0; j < log.size(); j++) os << "\n  " << j + 1 << ". " << log[j];
                // FAIL ends the test at once, so no further seeds run; the numbered log lists
                // every step up to the failing one for replay.
                FAIL() << "seed " << seed << " (replay with KEX_SCENE_SEED=" << seed
                       << "), after step " << i + 1 << ": " << fault << os.str();
            }
        }
    }
}

}  // namespace

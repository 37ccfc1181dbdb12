// Thing tree: grouping order, re-adding, Find, visibility, clipping,
// MoveToFront, Remove, refused adds and deferred self-destruction.
#include "KexTestSupport.h"

using namespace kextest;

namespace {

// Each test works under a 480 x 272 ProbeWindow that is drawn once, so the invalid list is empty
// when the test begins.
class TreeTest : public ::testing::Test {
protected:
    Framework fw;
    ProbeWindow* root = nullptr;

    void SetUp() override
    {
        root = new ProbeWindow(KexRect(0, 0, 479, 271));
        fw.PM()->Add(root, TRUE);
        fw.PM()->DrawInvalid();
    }
    // Lists the children front to back, following Next from First.
    static std::vector<KexThing*> Children(KexThing* parent)
    {
        std::vector<KexThing*> out;
        for (KexThing* p = parent->First(); p; p = p->Next()) out.push_back(p);
        return out;
    }
    // Checks that the Prev links mirror the Next chain, with the first child's Prev null, and that
    // every child names parent as its parent.
    static void CheckLinks(KexThing* parent)
    {
        KexThing* prev = nullptr;
        for (KexThing* p = parent->First(); p; p = p->Next()) {
            EXPECT_EQ(prev, p->Prev());
            EXPECT_EQ(parent, p->Parent());
            prev = p;
        }
    }
};

TEST_F(TreeTest, AddKeepsTopmostAndWindowGroupsInFront)
{
    Probe* a = new Probe(KexRect(0, 0, 9, 9), 1);
    Probe* top = new Probe(KexRect(0, 0, 9, 9), 2);
    top->AddStatus(STAT_TOPMOST);
    Probe* b = new Probe(KexRect(0, 0, 9, 9), 3);
    root->Add(a, TRUE);
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{a}));
    root->Add(top, TRUE);
    root->Add(b, TRUE);
    // Each plain add goes to the front but stays behind the topmost child, so b lands between top
    // and a.
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{top, b, a}));

    // A plain control goes behind the windows at the front.
    ProbeWindow* other = new ProbeWindow(KexRect(0, 0, 479, 271));
    KexWindow* w1 = new KexWindow(KexRect(0, 0, 50, 50));
    KexWindow* w2 = new KexWindow(KexRect(0, 0, 50, 50));
    fw.PM()->Add(other, TRUE);
    other->Add(w1, TRUE);
    other->Add(w2, TRUE);
    Probe* control = new Probe(KexRect(0, 0, 9, 9), 4);
    other->Add(control, TRUE);
    EXPECT_EQ(Children(other), (std::vector<KexThing*>{w2, w1, control}));
    CheckLinks(root);
    CheckLinks(other);
}

// back spans 100..149 and front spans 130..199 by 120..199, so they share x 130..149, y 120..149;
// middle touches neither.
TEST_F(TreeTest, ReAddingInvalidatesOnlyWhatWasCovered)
{
    Probe* back = new Probe(KexRect(100, 100, 149, 149), 1);
    Probe* middle = new Probe(KexRect(300, 0, 320, 20), 2);    // no overlap
    Probe* front = new Probe(KexRect(130, 120, 199, 199), 3);  // overlaps back
    root->Add(back, TRUE);
    root->Add(middle, TRUE);
    root->Add(front, TRUE);
    fw.PM()->DrawInvalid();
    ASSERT_EQ(Children(root), (std::vector<KexThing*>{front, middle, back}));

    root->Add(back, TRUE);  // third child back to the front
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{back, front, middle}));
    // Bringing back forward invalidates only the part front had covered; middle passed nothing it
    // overlaps, so it adds no rectangle.
    EXPECT_EQ(InvalidRects(fw.PM()), (std::vector<KexRect>{KexRect(130, 120, 149, 149)}));
    fw.PM()->DrawInvalid();

    root->Add(back, TRUE);  // already first: nothing
    EXPECT_TRUE(InvalidRects(fw.PM()).empty());
    CheckLinks(root);
}

// Find takes an id and a flag for searching subtrees. grandchild was added hidden, yet the deep
// search still finds it, so visibility does not limit Find.
TEST_F(TreeTest, FindIsDepthFirstFrontToBack)
{
    Probe* child = new Probe(KexRect(0, 0, 9, 9), 5);
    Probe* grandchild = new Probe(KexRect(0, 0, 9, 9), 7);
    child->Add(grandchild, FALSE);
    root->Add(child, TRUE);
    EXPECT_EQ(nullptr, root->Find(7, FALSE));
    EXPECT_EQ(grandchild, root->Find(7, TRUE));
    Probe* back = new Probe(KexRect(0, 0, 9, 9), 7);
    root->AddToEnd(back, TRUE);
    EXPECT_EQ(back, root->Find(7, FALSE));
    // child stands in front of back, so the deep search exhausts child's subtree before it reaches
    // back, even though back is a direct child.
    EXPECT_EQ(grandchild, root->Find(7, TRUE)) << "the front child's subtree is searched first";
    Probe* front = new Probe(KexRect(0, 0, 9, 9), 7);
    root->Add(front, TRUE);
    EXPECT_EQ(front, root->Find(7, TRUE));
}

TEST_F(TreeTest, HiddenChildStaysHiddenUntilShown)
{
    KexWindow* win = new KexWindow(KexRect(10, 10, 200, 200));
    Probe* hidden = new Probe(KexRect(20, 20, 30, 30), 1);
    Probe* shown = new Probe(KexRect(40, 40, 50, 50), 2);
    win->Add(hidden, FALSE);
    win->Add(shown, TRUE);
    root->Add(win, TRUE);
    EXPECT_TRUE(win->StatusIs(STAT_VISIBLE));
    EXPECT_TRUE(shown->StatusIs(STAT_VISIBLE));
    EXPECT_FALSE(hidden->StatusIs(STAT_VISIBLE));
    EXPECT_TRUE(hidden->StatusIs(STAT_HIDDEN));
    EXPECT_EQ(0, win->GetSurface());
    EXPECT_EQ(0, shown->GetSurface());

    EXPECT_TRUE(win->Show(hidden));
    EXPECT_TRUE(hidden->StatusIs(STAT_VISIBLE));
    win->Hide(shown);
    EXPECT_FALSE(shown->StatusIs(STAT_VISIBLE));
    EXPECT_EQ(-1, shown->GetSurface()) << "hidden things forget their surface";
    Probe detached(KexRect(0, 0, 1, 1));
    // detached is no child of win, so Show refuses it and returns false.
    EXPECT_FALSE(win->Show(&detached));
}

TEST_F(TreeTest, ClipFollowsClientUnlessNonClient)
{
    // A thick frame takes 5 pixels from each side: 100 + 5 = 105 and 199 - 5 = 194.
    KexWindow* win = new KexWindow(KexRect(100, 100, 199, 199), FRAME_THICK);
    EXPECT_EQ(KexRect(105, 105, 194, 194), win->GetClient());
    Probe* client = new Probe(KexRect(90, 90, 150, 150), 1);
    Probe* frame = new Probe(KexRect(90, 90, 150, 150), 2);
    frame->AddStatus(STAT_NONCLIENT);
    win->Add(client, TRUE);
    win->Add(frame, TRUE);
    root->Add(win, TRUE);
    // The client child's clip is its rectangle 90..150 cut by the client area 105..194; the
    // non-client one is cut by the window's whole rectangle 100..199 instead.
    EXPECT_EQ(KexRect(105, 105, 150, 150), client->GetClip());
    EXPECT_EQ(KexRect(100, 100, 150, 150), frame->GetClip());

    // Moving the parent moves and re-clips the children.
    win->Resize(KexRect(0, 0, 99, 99));
    // Resize moves the window by -100, and the child moves with it from 90..150 to -10..50; its
    // clip is then cut by the new client area 5..94.
    EXPECT_EQ(KexRect(-10, -10, 50, 50), client->GetReal());
    EXPECT_EQ(KexRect(5, 5, 50, 50), client->GetClip());
    EXPECT_EQ(KexRect(0, 0, 50, 50), frame->GetClip());

    struct Frame { KEXULONG style; KexRect client; };
    // Each frame style insets the client area by a fixed width: none 0, thin 1, raised and
    // recessed 2, thick 5.
    const Frame frames[] = {
        {FRAME_NONE, KexRect(10, 10, 50, 50)},
        {FRAME_THIN, KexRect(11, 11, 49, 49)},
        {FRAME_RAISED, KexRect(12, 12, 48, 48)},
        {FRAME_RECESSED, KexRect(12, 12, 48, 48)},
        {FRAME_THICK, KexRect(15, 15, 45, 45)},
    };
    for (const Frame& f : frames) {
        KexWindow w(KexRect(10, 10, 50, 50), f.style);
        EXPECT_EQ(f.client, w.GetClient()) << f.style;
    }
}

TEST_F(TreeTest, MoveToFrontRotatesWithinTheGroup)
{
    Probe* p = new Probe(KexRect(0, 0, 9, 9), 1);
    Probe* q = new Probe(KexRect(0, 0, 9, 9), 2);
    Probe* r = new Probe(KexRect(0, 0, 9, 9), 3);
    Probe* s = new Probe(KexRect(0, 0, 9, 9), 4);
    // Each add goes to the front, so adding s, r, q, p in turn leaves p first.
    for (Probe* t : {s, r, q, p}) root->Add(t, TRUE);
    ASSERT_EQ(Children(root), (std::vector<KexThing*>{p, q, r, s}));
    fw.PM()->DrawInvalid();
    root->MoveToFront(r);
    // The list is rotated so r comes first and the order is kept: r, s then the earlier p, q.
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{r, s, p, q}));
    // r and s passed p, and overlap it: both are redrawn.
    EXPECT_EQ(InvalidRects(fw.PM()).size(), 2u);
    CheckLinks(root);

    // A plain thing never passes a topmost sibling.
    Probe* top = new Probe(KexRect(0, 0, 9, 9), 5);
    top->AddStatus(STAT_TOPMOST);
    root->Add(top, TRUE);
    root->MoveToFront(q);
    // top stays first and the rotation covers only the four plain things, making q first among
    // them.
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{top, q, r, s, p}));
    CheckLinks(root);
}

TEST_F(TreeTest, MoveToFrontOutsideItsGroupLeavesTheListIntact)
{
    // Behind a topmost plain thing, things are added in front of the rest,
    // so a plain thing lands in front of a window: the window is then not
    // inside the group MoveToFront computes for it.
    Probe* top = new Probe(KexRect(0, 0, 9, 9), 1);
    top->AddStatus(STAT_TOPMOST);
    KexWindow* w = new KexWindow(KexRect(0, 0, 50, 50));
    Probe* plain = new Probe(KexRect(0, 0, 9, 9), 3);
    Probe* plain2 = new Probe(KexRect(0, 0, 9, 9), 4);
    root->Add(top, TRUE);
    root->Add(w, TRUE);
    root->Add(plain2, TRUE);
    root->Add(plain, TRUE);
    ASSERT_EQ(Children(root), (std::vector<KexThing*>{top, plain, plain2, w}));
    // w sits outside the group MoveToFront computes for it, and the list is left unchanged rather
    // than corrupted.
    root->MoveToFront(w);
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{top, plain, plain2, w}));
    CheckLinks(root);
    root->MoveToFront(plain2);
    // plain2 rotates to the front of its group behind top, carrying w with it; plain goes to the
    // end.
    EXPECT_EQ(Children(root), (std::vector<KexThing*>{top, plain2, w, plain}));
    CheckLinks(root);
}

TEST_F(TreeTest, RemoveDetachesAndAddingAForeignChildIsRefused)
{
    Probe* a = new Probe(KexRect(10, 10, 20, 20), 1);
    KexWindow* other = new KexWindow(KexRect(0, 0, 100, 100));
    root->Add(a, TRUE);
    root->Add(other, TRUE);
    // a still has a parent, so adding it elsewhere is ignored: other stays empty and root keeps
    // it.
    other->Add(a, TRUE);  // still root's child: refused
    EXPECT_EQ(root, a->Parent());
    EXPECT_EQ(nullptr, other->First());
    CheckLinks(root);

    EXPECT_EQ(a, other->Remove(a)) << "Remove forwards to the real parent";
    EXPECT_EQ(nullptr, a->Parent());
    EXPECT_FALSE(a->StatusIs(STAT_VISIBLE | STAT_HIDDEN));
    // a second Remove finds a detached thing and returns null.
    EXPECT_EQ(nullptr, root->Remove(a));
    other->Add(a, TRUE);
    EXPECT_EQ(other, a->Parent());
    EXPECT_TRUE(a->StatusIs(STAT_VISIBLE));
}

TEST_F(TreeTest, SelfDestructionIsDeferredAndHappensOnce)
{
    // The destructor counts deletions through a pointer the test owns, so a double delete would
    // show as 2.
    struct Counted : Probe {
        Counted(int* d) : Probe(KexRect(0, 0, 9, 9), 9), deaths(d) {}
        ~Counted() override { ++*deaths; }
        int* deaths;
    };
    int deaths = 0;
    Counted* c = new Counted(&deaths);
    root->Add(c, TRUE);
    c->SetTimer(1, 5, 5);
    c->Destroy(c);
    c->Destroy(c);  // a second request while the first is queued
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(nullptr, c->Parent());
    // Two Destroy calls leave one queued message, so deletion can happen only once; detaching
    // takes effect immediately.
    EXPECT_EQ(1, fw.Pending());
    fw.Pump();
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList());
    EXPECT_EQ(0, fw.Pending());
}

TEST_F(TreeTest, DestroyCancelsTimersAndQueuedMessagesOfTheSubtree)
{
    Probe* parent = new Probe(KexRect(0, 0, 50, 50), 1);
    Probe* child = new Probe(KexRect(0, 0, 9, 9), 2);
    Probe* other = new Probe(KexRect(0, 0, 9, 9), 3);
    parent->Add(child, TRUE);
    root->Add(parent, TRUE);
    root->Add(other, TRUE);
    child->SetTimer(1, 3, 0);
    other->SetTimer(1, 3, 0);
    KexMessage m1(child, PM_DRAW), m2(other, PM_DRAW), m3(parent, PM_DRAW);
    fw.Queue()->Push(m1);
    fw.Queue()->Push(m2);
    fw.Queue()->Push(m3);
    // Destroying parent drops the queued messages for parent and child and the child's timer,
    // while other keeps its message and its timer.
    root->Destroy(parent);
    EXPECT_EQ(1, fw.Pending());
    ASSERT_NE(nullptr, KexThing::TimerManager()->TimerList());
    EXPECT_EQ(other, KexThing::TimerManager()->TimerList()->mpTarget);
    EXPECT_EQ(nullptr, KexThing::TimerManager()->TimerList()->mpNext);
}

TEST_F(TreeTest, SignalsNeedIdMaskAndVisibleParent)
{
    Probe* sender = new Probe(KexRect(0, 0, 9, 9), 10);
    Probe* parent = new Probe(KexRect(0, 0, 100, 100), 1);
    parent->Add(sender, TRUE);
    root->Add(parent, TRUE);
    EXPECT_FALSE(sender->CheckSendSignal(PSF_CLICKED)) << "signal not enabled";
    // Signals are enabled per kind by the bit 1 << PSF_CLICKED; 0xFFFF below enables them all.
    sender->SetSignals(1 << PSF_CLICKED);
    EXPECT_TRUE(sender->CheckSendSignal(PSF_CLICKED));
    fw.Pump();
    // The parent receives the signal type for id 10, 0x80A4, the same value KexSignalType(10,
    // PSF_CLICKED) gives in the values tests.
    EXPECT_EQ(parent->mSignals, (std::vector<KEXUSHORT>{0x80A4}));

    Probe* anonymous = new Probe(KexRect(0, 0, 9, 9), 0);
    anonymous->SetSignals(0xFFFF);
    parent->Add(anonymous, TRUE);
    EXPECT_FALSE(anonymous->CheckSendSignal(PSF_CLICKED)) << "id 0 never signals";
    // A click on a thing without the signal bubbles up to its parent.
    KexMessage down(anonymous, PM_LBUTTONDOWN);
    anonymous->Message(down);
    // The parent counts exactly one button-down, so the message was passed up once and not
    // repeated.
    EXPECT_EQ(1, parent->Count(PM_LBUTTONDOWN));
}

}  // namespace

// The resource manager inside the running framework: change messages reach
// the presentation manager through the queue, and the gradient cache keeps
// the 32 most recently used renderings made by the real gradient renderer.
#include "KexTestSupport.h"

#include "resources/KexResourceManager.h"
#include "rtos/KexRtos.h"

#include <gtest/gtest.h>

namespace {

KexGradientStruct Gradient(KEXINT Width, KEXCOLOR Last)
{
    KexGradientStruct g{};
    g.Style = GRAD_VERTICAL;
    g.NumColors = 2;
    g.Width = Width;
    g.Height = 4;
    g.Colors[0] = {0xFF000000u, 0};
    g.Colors[1] = {Last, 256};
    return g;
}

TEST(ResourceGui, ChangeMessagesGoToThePresentationManager)
{
    kextest::Framework Fw;
    const int Before = Fw.Pending();
    const KexColorTableEntry Colors[] = {{0xFF123456, 90}, {0, 0}};
    const KexResourceTable Table = {nullptr, nullptr, nullptr, Colors, nullptr, nullptr};
    KexResourceManager::InstallResourcesFromTable(&Table, FALSE);
    ASSERT_EQ(Fw.Pending(), Before + 1);
    KexMessage Mesg;
    for (int i = 0; i <= Before; i++) {
        KexPopMessage(&Mesg, gpKexMesgQueue, FALSE);
    }
    EXPECT_EQ(Mesg.Type, PM_RESOURCE_CHANGE);
    EXPECT_EQ(Mesg.pTarget, static_cast<KexThing*>(Fw.PM()));
    EXPECT_EQ(Mesg.pSource, nullptr);
    EXPECT_EQ(KexResourceManager::GetColor(90), 0xFF123456u);
}

TEST(ResourceGui, GradientCacheKeepsTheThirtyTwoMostRecentlyUsed)
{
    kextest::Framework Fw;
    KexGradientStruct Empty = Gradient(10, 0xFFFFFFFF);
    Empty.NumColors = 0;
    EXPECT_EQ(KexResourceManager::GetGradient(Empty), nullptr);
    EXPECT_EQ(KexResourceManager::GradientCacheSize(), 0u);

    std::vector<KexBitmap*> Maps;
    for (KEXINT i = 1; i <= 32; i++) {
        Maps.push_back(KexResourceManager::GetGradient(Gradient(i, 0xFFFFFFFF)));
        ASSERT_NE(Maps.back(), nullptr);
        EXPECT_EQ(Maps.back()->Width, i);
    }
    EXPECT_EQ(KexResourceManager::GradientCacheSize(), 32u);
    EXPECT_EQ(Maps[3]->Height, 4);

    // Asking again answers from the cache, whatever lies beyond NumColors.
    KexGradientStruct Again = Gradient(1, 0xFFFFFFFF);
    Again.Colors[5] = {0xFF00FF00, 77};
    Again.pNext = reinterpret_cast<KexGradientStruct*>(&Again);
    EXPECT_EQ(KexResourceManager::GetGradient(Again), Maps[0]);  // width 1 is now the newest

    // A 33rd gradient evicts the least recently used one: width 2.
    KexBitmap* p33 = KexResourceManager::GetGradient(Gradient(33, 0xFFFFFFFF));
    ASSERT_NE(p33, nullptr);
    EXPECT_EQ(KexResourceManager::GradientCacheSize(), 32u);
    for (KEXINT i = 3; i <= 32; i++) {
        EXPECT_EQ(KexResourceManager::GetGradient(Gradient(i, 0xFFFFFFFF)), Maps[i - 1]) << i;
    }
    EXPECT_EQ(KexResourceManager::GetGradient(Gradient(1, 0xFFFFFFFF)), Maps[0]);
    EXPECT_EQ(KexResourceManager::GetGradient(Gradient(33, 0xFFFFFFFF)), p33);
    // Width 2 is rendered anew (evicting width 3, now the oldest).
    KexBitmap* pTwo = KexResourceManager::GetGradient(Gradient(2, 0xFFFFFFFF));
    ASSERT_NE(pTwo, nullptr);
    EXPECT_EQ(pTwo->Width, 2);
    EXPECT_EQ(KexResourceManager::GradientCacheSize(), 32u);
    EXPECT_EQ(KexResourceManager::GetGradient(Gradient(4, 0xFFFFFFFF)), Maps[3]);

    // A different stop inside NumColors is a different gradient.
    KexBitmap* pRed = KexResourceManager::GetGradient(Gradient(4, 0xFFFF0000));
    EXPECT_NE(pRed, Maps[3]);
    EXPECT_NE(pRed->pStart[(3 * 4) * 4 + 1], Maps[3]->pStart[(3 * 4) * 4 + 1]);  // green, bottom row
}

}  // namespace

namespace {

TEST(ResourceGui, AThingDrawsAlphaImagesInTheThemesTextColour)
{
    kextest::Framework Fw;
    KexResourceManager::AddResource(CID_NORMAL_TEXT, 0xFF123456u);
    kextest::Probe Thing(KexRect(0, 0, 9, 9));
    Fw.Screen()->SetForeground(0);
    Thing.BeginDraw(KexRect(0, 0, 9, 9));
    EXPECT_EQ(Fw.Screen()->Foreground(), 0xFF123456u);
    Thing.EndDraw();
}

}  // namespace

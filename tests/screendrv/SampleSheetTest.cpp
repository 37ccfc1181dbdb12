// A sample sheet of everything the renderer draws, through the real screen
// classes on the host board: the K70 driver composes it into its frame
// buffers and the display model shows it. The picture is compared with
// golden/sample_sheet.png; a mismatch writes golden/sample_sheet_err.png.
// Regenerate with `./kex goldens` (KEX_UPDATE_GOLDENS=1).
#include <cstdlib>
#include <string>
#include <vector>

#include "KexTestSupport.h"
#include "ScreenFixture.h"
#include "platform/mqx.h"
#include "screendrv/K70_TWRLCDScreen.h"
#include "screendrv/KexGradient.h"
#include "screendrv/KexSysFonts.h"
#include "board/devices.h"
#include "tests/support/Golden.h"
#include "board/kernel.h"

namespace {

// The driver with the disc primitive reachable.
class SheetScreen : public K70_TWRLCDScreen {
public:
    // The rectangle is inclusive, so the driver covers 480 x 272 pixels, the same size the panel
    // frame is checked at below.
    SheetScreen() : K70_TWRLCDScreen(KexRect(0, 0, 479, 271)) {}
    using K70_TWRLCDScreen::FillCircleFast;
};

// Each byte goes through KEXUBYTE before widening, so a byte above 0x7F, as in the MenuFont line,
// keeps its value instead of turning negative.
std::vector<KEXCHAR> Text(const char* s)
{
    std::vector<KEXCHAR> t;
    while (*s) t.push_back((KEXUBYTE)*s++);
    // The 0 ends the string, because Say draws with a count of -1 rather than a length.
    t.push_back(0);
    return t;
}

// The defaults give a brush with no fill colour and no style flags. The character vector lives
// until DrawText returns.
void Say(KexScreen* s, int x, int y, const char* What, const KexFont* Font, KEXCOLOR Ink,
         KEXCOLOR Fill = 0, KEXINT Style = 0)
{
    KexBrush Brush(Ink, Fill, Style, 1);
    auto t = Text(What);
    s->DrawText(KexPoint(x, y), t.data(), Brush, Font, -1);
}

void DrawLines(SheetScreen* s)
{
    const KEXCOLOR Ink = 0xFF202060;
    KexBrush One(Ink, 0, 0, 1);
    // A fan from (10, 60): one set ends along y 120 at x 10..70, the other along x 70 at y
    // 60..120. Both reach (70, 120) at i = 6, so every slope between vertical and horizontal is
    // drawn.
    for (int i = 0; i <= 6; ++i) {
        s->Line(10, 60, 10 + i * 10, 120, One);
        s->Line(10, 60, 70, 60 + i * 10, One);
    }
    KexBrush Pattern(0xFFC00000, 0, BRUSH_PATTERN, 1);
    // The two pattern words differ in the length of their runs of set bits: four, then two.
    Pattern.Pattern = 0xF0F0F0F0;
    s->Line(80, 60, 150, 60, Pattern);
    Pattern.Pattern = 0xCCCCCCCC;
    s->Line(80, 64, 150, 80, Pattern);
    KexBrush Simple(0xFF000000, 0xFFE0E0E0, BRUSH_SIMPLE_ALIAS, 1);
    KexBrush True(0xFF006000, 0, BRUSH_TRUE_ALIAS, 1);
    // The BRUSH_SIMPLE_ALIAS lines stay shallow, and the BRUSH_TRUE_ALIAS lines stay steep.
    for (int i = 0; i < 4; ++i) {
        s->Line(80, 88 + i * 3, 150, 100 + i * 7, Simple);
        s->Line(160 + i * 6, 60, 175 + i * 12, 120, True);
    }
    // A width of 4 is drawn on one horizontal and one vertical line.
    KexBrush Wide(0xFF3060C0, 0, BRUSH_CENTERED, 4);
    s->Line(220, 62, 300, 62, Wide);
    s->Line(224, 70, 224, 120, Wide);
    KexBrush Round(0xFFB05000, 0, BRUSH_ROUND_ENDS | BRUSH_CENTERED, 7);
    s->Line(240, 80, 300, 80, Round);
    s->Line(240, 95, 295, 118, Round);
    KexBrush Smooth(0xFF602080, 0xFFE0E0E0, BRUSH_TRUE_ALIAS | BRUSH_ROUND_ENDS, 6);
    s->Line(310, 65, 330, 118, Smooth);
    // A width of 5 with no style flags.
    KexBrush Box(0xFF008080, 0, 0, 5);
    s->Line(340, 118, 380, 66, Box);
}

void DrawShapes(SheetScreen* s, const KexBitmap* Tile)
{
    KexBrush Filled(0xFF000000, 0xFFFFD080, BRUSH_FILL, 1);
    s->Rectangle(KexRect(390, 60, 430, 90), Filled);
    KexBrush Frame(0xFF8000C0, 0, BRUSH_CENTERED, 3);
    s->Rectangle(KexRect(440, 62, 470, 88), Frame);
    KexBrush Tiled(0, 0, BRUSH_BITMAP_FILL, 1);
    // The brush field is not const. The tile lives in the test, so it outlives this draw.
    Tiled.pBitmap = const_cast<KexBitmap*>(Tile);
    s->Rectangle(KexRect(390, 96, 470, 120), Tiled);
    s->FillCircleFast(20, 140, 8, 0xFFC02020);
    s->FillCircleFast(45, 140, 12, 0xFF2080C0);
    s->FillCircleFast(70, 140, 3, 0xFF20A020);
}

// The pixel and run vectors are pushed into Keep so the bitmaps drawn here still point at live
// data after the function returns.
void DrawBitmaps(SheetScreen* s, std::vector<std::vector<KEXULONG>>& Keep)
{
    // A 24 x 24 picture: a disc of colour rings on a transparent ground, half
    // of it with an alpha ramp.
    std::vector<KEXULONG> Px(24 * 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // The squared distance picks the ring. Below 36 (radius 6) is the centre colour, below
            // 81 is the middle ring, below 144 is the outer ring. Pixel (0, 12) has d2 = 144, so
            // it stays 0, the transparent ground.
            const int dx = x - 12, dy = y - 12, d2 = dx * dx + dy * dy;
            KEXULONG c = 0;
            if (d2 < 144) c = (d2 < 36) ? 0xFFFFC000 : (d2 < 81 ? 0xFF0060FF : 0xFF00A040);
            // Right-half pixels get alpha 40 + (x - 12) * 18: 40 at x = 12, and 238 at x = 23.
            if (c != 0 && x >= 12) c = (c & 0x00FFFFFF) | (KEXULONG)(40 + (x - 12) * 18) << 24;
            Px[y * 24 + x] = c;
        }
    }
    Keep.push_back(Px);
    Keep.push_back(Encode(Px, 24, 24));
    // The pointers are taken after both pushes, so they index the finished Keep.
    KEXUBYTE* pNative = (KEXUBYTE*)Keep[Keep.size() - 2].data();
    KEXUBYTE* pRle = (KEXUBYTE*)Keep.back().data();
    const KEXUBYTE Modes[] = {0, BITMAP_TRANSPARENT, BITMAP_ALPHA};
    for (int m = 0; m < 3; ++m) {
        // TransColor is 0, which is the ground value c = 0. Native bitmaps go on the row at y 128,
        // and their run-length twins on the row at y 156, at x 100, 130 and 160.
        KexBitmap Native = {Modes[m], 32, 24, 24, 0, pNative};
        KexBitmap Rle = {(KEXUBYTE)(Modes[m] | BITMAP_RLE), 32, 24, 24, 0, pRle};
        s->Bitmap(KexPoint(100 + m * 30, 128), &Native);
        s->Bitmap(KexPoint(100 + m * 30, 156), &Rle);
    }
    // An 8-bit alpha map: a soft horizontal bar.
    static KEXUBYTE Cover[40 * 10];
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) Cover[y * 40 + x] = (KEXUBYTE)((x * 255 / 39) * (y < 5 ? y + 1 : 10 - y) / 5);
    KexBitmap Map = {BITMAP_ALPHA, 8, 40, 10, 0, Cover};
    KexBrush Ink(0xFF800000, 0, 0, 1);
    s->DrawAliasMap(KexPoint(100, 184), &Map, Ink);
}

// Six 44 x 32 gradients in a 3 x 2 grid at 48 and 36 pixel steps, which leaves 4 pixels between
// them.
void DrawGradients(SheetScreen* s)
{
    const KEXULONG Kinds[] = {GRAD_VERTICAL, GRAD_HORIZONTAL, GRAD_DIAG_DOWN, GRAD_DIAG_UP,
                              GRAD_RADIAL, GRAD_VERTICAL | GRAD_COSINE | GRAD_REVERSE};
    for (int i = 0; i < 6; ++i) {
        KexGradientStruct g = {};
        g.Style = Kinds[i];
        g.Width = 44;
        g.Height = 32;
        g.NumColors = 3;
        g.Colors[0] = {0xFF1020A0, 0};
        g.Colors[1] = {0xFFF0F0F0, 128};
        g.Colors[2] = {0xFFC03010, 256};
        KexGradient Renderer;
        // 22 and 16 are half of Width and Height.
        Renderer.SetRadialProps(22, 16, 24);
        KexBitmap* b = Renderer.GetGradient(g);
        s->Bitmap(KexPoint(200 + (i % 3) * 48, 128 + (i / 3) * 36), b);
        // Each loop pass builds its gradient with a fresh renderer and releases the bitmap right
        // after drawing it.
        s->DestroyBitmap(b);
    }
}

TEST(SampleSheet, MatchesTheGoldenPicture)
{
    kexsim::Kernel k;
    kextest::Framework fw;
    // The global screen is saved so it can be put back before the sheet screen is deleted.
    KexScreen* pMemory = KexThing::Screen();
    SheetScreen* s = new SheetScreen;
    KexThing::SetScreenPtr(s);
    KexWindow* w = new KexWindow(KexRect(0, 0, 479, 271));
    fw.PM()->Add(w, TRUE);
    fw.PM()->DrawInvalid();

    std::vector<KEXULONG> TilePx(8 * 8);
    // (row + column) % 2 alternates the two greys in a checkerboard. Index 0 is dark, index 1 is
    // light.
    for (int i = 0; i < 64; ++i) TilePx[i] = ((i / 8 + i % 8) % 2) ? 0xFFD0D0D0 : 0xFF606060;
    KexBitmap Tile = {0, 32, 8, 8, 0, (KEXUBYTE*)TilePx.data()};
    std::vector<std::vector<KEXULONG>> Keep;

    // Surface 0 is the base layer of the sheet.
    ASSERT_EQ(s->BeginDraw(w, KexRect(0, 0, 479, 271), 0), 0);
    KexBrush Clear(0xFFF4F4EC, 0xFFF4F4EC, BRUSH_FILL, 1);
    s->Rectangle(KexRect(0, 0, 479, 271), Clear);
    Say(s, 6, 4, "SysFont: The quick brown fox jumps over the lazy dog 0123456789", &SysFont, 0xFF000000);
    Say(s, 6, 22, "MenuFont: Tic-tac-toe, Connect Four, Tilt maze - OK Cancel \xc4\xd6\xdc\xe9", &MenuFont,
        0xFF000060);
    Say(s, 6, 38, " Filled SysFont cell ", &SysFont, 0xFFFFFFFF, 0xFF3050A0, BRUSH_FILL);
    Say(s, 200, 38, "Underlined MenuFont", &MenuFont, 0xFFA00000, 0, BRUSH_UNDERLINE);
    DrawLines(s);
    DrawShapes(s, &Tile);
    DrawBitmaps(s, Keep);
    DrawGradients(s);
    // The string starts 130 pixels from the right edge and is longer than that, so the edge cuts
    // it.
    Say(s, 350, 130, "clipped text runs off the edge of the sheet", &SysFont, 0xFF004000);
    s->EndDraw();

    // An overlay at half strength over the lower right corner.
    const KEXINT Over = s->CreateDrawSurface(SURF_SCREEN | SURF_OVERLAY, 120, 60, 350, 200, -1, nullptr);
    s->SetSurfaceAlpha(Over, 128);
    s->BeginDraw(w, KexRect(350, 200, 469, 259), Over);
    KexBrush Red(0xFF000000, 0xFFE02020, BRUSH_FILL, 1);
    s->Rectangle(KexRect(355, 205, 440, 250), Red);
    Say(s, 380, 230, "overlay 128", &SysFont, 0xFF000000);
    s->EndDraw();

    // The panel takes the last update at its next frame start.
    _time_delay(20);
    (void)KexRegRead(K70_LCDC_LSSAR);
    // The frame is copied out before teardown, so destroying the overlay and the screen cannot
    // change the picture being compared.
    const std::vector<uint32_t> Shown = k.Lcd().Frame();
    s->DestroyDrawSurface(Over);
    // The old pointer is restored before the delete, so the global never refers to a freed screen.
    KexThing::SetScreenPtr(pMemory);
    delete s;

    EXPECT_TRUE(kextest::MatchesGolden(Shown, 480, 272,
                                       std::string(KEX_TESTS_DIR) + "/screendrv/golden/sample_sheet.png"));
}

}  // namespace

// The screen interface: text clipping and underline, pens for round line
// ends, the base bitmaps and the capture record.
#include "KexTestSupport.h"

using namespace kextest;

namespace {

// Records the pieces handed to the text view and the lines drawn.
class RecordingScreen : public MemScreen {
public:
    using MemScreen::MemScreen;
    // One call to the text view: the origin, the character count and the clipped rectangle.
    struct TextPiece { KexPoint where; KEXINT count; KexRect rect; };
    // Only records the call and draws nothing, so the tests see exactly what DrawText hands down.
    void DrawTextView(KexPoint Where, const KEXCHAR*, KexBrush&, const KexFont*, KEXINT Count,
                      KexRect& Rect) override
    {
        pieces.push_back({Where, Count, Rect});
    }
    // The endpoints are stored as a rectangle, together with the brush width at the time of the
    // call.
    void Line(KEXINT x1, KEXINT y1, KEXINT x2, KEXINT y2, KexBrush& Brush) override
    {
        lines.push_back(KexRect(x1, y1, x2, y2));
        lineWidths.push_back(Brush.Width);
    }
    // Returns the pen bitmap that PrepareBrush leaves in the brush.
    KexBitmap* Pen(KexBrush& brush)
    {
        PrepareBrush(brush);
        return brush.pSysMap;
    }
    std::vector<TextPiece> pieces;
    std::vector<KexRect> lines;
    std::vector<KEXINT> lineWidths;
};

class ScreenTest : public ::testing::Test {
protected:
    Framework fw;
    RecordingScreen* rec = nullptr;
    KexWindow* win = nullptr;
    void SetUp() override
    {
        // Swap in the recording screen before anything draws.
        delete KexThing::Screen();
        rec = new RecordingScreen(KexRect(0, 0, 479, 271));
        KexThing::SetScreenPtr(rec);
        win = new KexWindow(KexRect(0, 0, 479, 271));
        // This window is added after win, so it covers x 0..99, and the visible part of win starts
        // at x 100.
        KexWindow* front = new KexWindow(KexRect(0, 0, 99, 271));
        fw.PM()->Add(win, TRUE);
        fw.PM()->Add(front, TRUE);
        fw.PM()->DrawInvalid();
    }
};

TEST_F(ScreenTest, TextIsClippedByTheWholeStringAndUnderlinedPerPiece)
{
    KEXUSHORT offs[] = {0, 10, 20, 30, 40};
    // Offsets in steps of 10 give 10-pixel cells, so four characters span x 80..119. The
    // rectangle's rows 10..25 are 16 pixels tall.
    KexFont font = {0, 12, 2, 16, 0, 0, 64, 8, 'A', 'D', offs, nullptr, nullptr};
    KEXCHAR text[5];
    AsciiToUnicode(text, "ABCD");
    KexBrush brush(0xFFFFFFFF, 0, BRUSH_UNDERLINE, 1);
    rec->BeginDraw(win, KexRect(0, 0, 479, 271), 0);
    // The string spans x 80..119: 20 pixels lie under the front window.
    rec->DrawText(KexPoint(80, 10), text, brush, &font, 2);
    rec->EndDraw();
    ASSERT_EQ(1u, rec->pieces.size());
    EXPECT_EQ(2, rec->pieces[0].count);
    EXPECT_EQ(KexRect(100, 10, 119, 25), rec->pieces[0].rect)
        << "clipped against the width of all four characters";
    EXPECT_EQ(80, rec->pieces[0].where.x);
    // The underline runs along the whole text's baseline; the piece cuts it.
    EXPECT_EQ(rec->lines, (std::vector<KexRect>{KexRect(80, 22, 118, 22)}));
    EXPECT_EQ(rec->lineWidths, (std::vector<KEXINT>{3}));
    EXPECT_EQ(3, brush.Width) << "the caller's brush keeps the underline width";

    rec->pieces.clear();
    // EndDraw has already closed the bracket.
    rec->DrawText(KexPoint(200, 10), text, brush, &font, -1);  // outside a bracket
    EXPECT_TRUE(rec->pieces.empty());
}

// '#' marks the pen colour, '.' marks 0, which is the pen's TransColor, and '?' marks anything
// else.
std::vector<std::string> PenRows(const KexBitmap* pen, KEXCOLOR colour)
{
    std::vector<std::string> rows;
    const KEXCOLOR* px = reinterpret_cast<const KEXCOLOR*>(pen->pStart);
    for (int y = 0; y < pen->Height; y++) {
        std::string row;
        for (int x = 0; x < pen->Width; x++) {
            KEXCOLOR c = px[y * pen->Width + x];
            row += c == colour ? '#' : (c == 0 ? '.' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ScreenTest, PensAreSolidDiscsCachedWhileUnchanged)
{
    const KEXCOLOR red = 0xFFFF0000u;
    KexBrush five(red, 0, 0, 5);
    rec->BeginDraw(win, KexRect(0, 0, 479, 271), 0);
    KexBitmap* pen5 = rec->Pen(five);
    ASSERT_NE(nullptr, pen5);
    EXPECT_EQ(BITMAP_TRANSPARENT, pen5->Flags & (BITMAP_TRANSPARENT | BITMAP_ALPHA));
    EXPECT_EQ(0u, pen5->TransColor);
    EXPECT_EQ(PenRows(pen5, red),
              (std::vector<std::string>{"..#..", ".###.", "#####", ".###.", "..#.."}));

    KexBrush four(red, 0, 0, 4);
    KexBitmap* pen4 = rec->Pen(four);
    EXPECT_EQ(PenRows(pen4, red), (std::vector<std::string>{".##.", "####", "####", ".##."}));
    EXPECT_EQ(pen4, rec->Pen(four)) << "same width and colour: reused";
    // A new colour at the same width gives a pen of the new colour with the same shape.
    four.Set(0xFF00FF00u, 0, 0, 4);
    KexBitmap* green = rec->Pen(four);
    EXPECT_EQ(PenRows(green, 0xFF00FF00u),
              (std::vector<std::string>{".##.", "####", "####", ".##."}));

    // A BRUSH_TRUE_ALIAS pen is an 8-bit coverage map instead of a coloured disc.
    KexBrush smooth(red, 0, BRUSH_TRUE_ALIAS, 4);
    KexBitmap* alpha = rec->Pen(smooth);
    ASSERT_NE(nullptr, alpha);
    EXPECT_EQ(8, alpha->BitsPix);
    EXPECT_TRUE(alpha->Flags & BITMAP_ALPHA);
    EXPECT_EQ(alpha, rec->Pen(smooth));
    // Index 1 * 4 + 1 is row 1, column 1 of the 4-wide map.
    EXPECT_EQ(255, alpha->pStart[1 * 4 + 1]) << "the middle is fully covered";
    EXPECT_LT(alpha->pStart[0], 255) << "the corner is not";
    rec->EndDraw();

    KexBrush copy = four;
    EXPECT_EQ(nullptr, copy.pSysMap) << "a copy does not share the cached pen";
}

TEST_F(ScreenTest, BaseBitmapsAndCaptureBuffers)
{
    // The KexScreen:: qualifier calls the base-class version, not an override. Six zero bytes show
    // that a 3 x 2 alpha map is one zeroed byte per pixel.
    KexBitmap* map = rec->KexScreen::CreateBitmap(3, 2, BITMAP_ALPHA);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(8, map->BitsPix);
    EXPECT_EQ(BITMAP_ALPHA, map->Flags);
    for (int i = 0; i < 6; i++) EXPECT_EQ(0, map->pStart[i]);
    rec->DestroyBitmap(map);
    EXPECT_EQ(nullptr, rec->KexScreen::CreateBitmap(0, 5, 0));

    KexCapture cap;
    // The rectangle is inclusive: x 10..19 gives width 10, and y 20..24 gives height 5.
    KexRect r(10, 20, 19, 24);
    cap.SetPos(r);
    EXPECT_EQ(10, cap.Bitmap()->Width);
    EXPECT_EQ(5, cap.Bitmap()->Height);
    cap.Realloc(200);
    KEXUBYTE* data = cap.Bitmap()->pStart;
    cap.Realloc(100);
    EXPECT_EQ(data, cap.Bitmap()->pStart) << "the buffer only grows";
    EXPECT_EQ(200, cap.DataSize());
    // The capture's point moves from (10, 20) by (5, -5).
    cap.Shift(5, -5);
    EXPECT_EQ(KexPoint(15, 15), cap.Point());
}

}  // namespace

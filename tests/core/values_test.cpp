// Rectangles, points, messages, signal types, the 16-bit string helpers and
// numbers as display text.
#include <gtest/gtest.h>

#include <cstring>

#include "core/KexFormat.h"
#include "core/KexTypes.h"

// Prints rectangles as (Left,Top,Right,Bottom) so failed comparisons show their values.
static std::ostream& operator<<(std::ostream& os, const KexRect& r)
{
    return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

TEST(KexRectTest, OverlapAndContainmentUseInclusiveEdges)
{
    struct Case { KexRect a, b; bool overlap, contains; };
    // Edges are inclusive: 10..20 and 20..30 share the pixel (20,20), while 10..20 and 21..30
    // share none.
    const Case cases[] = {
        {{10, 10, 20, 20}, {20, 20, 30, 30}, true, false},   // one shared pixel
        {{10, 10, 20, 20}, {21, 10, 30, 20}, false, false},  // touching, no pixel shared
        {{10, 10, 20, 20}, {10, 10, 20, 20}, true, true},
        {{10, 10, 20, 20}, {12, 12, 18, 18}, true, true},
        {{10, 10, 20, 20}, {5, 12, 18, 18}, true, false},
        {{10, 10, 20, 20}, {10, 21, 20, 30}, false, false},
        // An empty rectangle (the clip of a thing outside its parent's
        // client area) shares no pixel, wherever its edges lie; the
        // viewports were once split around such a clip.
        {{10, 10, 20, 20}, {12, 18, 18, 14}, false, true},
        {{61, 49, 161, 83}, {134, 70, 143, 65}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.overlap, (bool)c.a.Overlap(c.b)) << c.a << " " << c.b;
        EXPECT_EQ(c.overlap, (bool)c.b.Overlap(c.a)) << c.b << " " << c.a;
        // The empty rectangles still count as contained, because all four of their edges lie
        // inside a.
        EXPECT_EQ(c.contains, (bool)c.a.Contains(c.b)) << c.a << " " << c.b;
    }
    KexRect r(10, 10, 20, 20);
    EXPECT_TRUE(r.Contains(10, 20));
    EXPECT_TRUE(r.Contains(KexPoint(20, 10)));
    EXPECT_FALSE(r.Contains(21, 15));
    EXPECT_FALSE(r.Contains(KexPoint(15, 9)));
}

TEST(KexRectTest, ArithmeticNeverNormalises)
{
    struct Case { const char* what; KexRect got, want; };
    // a & b takes the larger left and top and the smaller right and bottom, giving (30,30,20,20),
    // which stays unnormalised.
    KexRect a(10, 10, 20, 20), b(30, 30, 40, 40);
    KexRect shrunk(10, 10, 11, 11);
    // 10..11 shrunk by 3 would put Left at 13 past Right at 8; the edges meet at 13 instead.
    shrunk -= 3;
    KexRect grown(10, 10, 20, 20);
    grown += 4;
    KexRect post(0, 0, 9, 9);
    // The post-decrement returns the rectangle after the change, 1..8, not the old 0..9.
    KexRect postValue = post--;
    KexRect uni(10, 10, 20, 20);
    uni |= KexRect(5, 15, 12, 30);
    KexRect inter(10, 10, 20, 20);
    KexRect interValue = (inter &= KexRect(15, 0, 30, 18));
    KexRect moved(10, 10, 20, 25);
    // MoveTo keeps the size: 11 by 16 pixels from 10..20 by 10..25 becomes 100..110 by 200..215.
    moved.MoveTo(100, 200);
    KexRect shifted(10, 10, 20, 20);
    shifted.Shift(-5, 7);
    const Case cases[] = {
        {"disjoint intersection", a & b, KexRect(30, 30, 20, 20)},
        {"operand unchanged", a, KexRect(10, 10, 20, 20)},
        {"shrink clamps", shrunk, KexRect(13, 13, 13, 13)},
        {"grow", grown, KexRect(6, 6, 24, 24)},
        {"post-decrement", post, KexRect(1, 1, 8, 8)},
        {"post-decrement value", postValue, KexRect(1, 1, 8, 8)},
        {"union", uni, KexRect(5, 10, 20, 30)},
        {"intersect in place", inter, KexRect(15, 10, 20, 18)},
        {"intersect value", interValue, KexRect(15, 10, 20, 18)},
        {"move to", moved, KexRect(100, 200, 110, 215)},
        {"shift", shifted, KexRect(5, 17, 15, 27)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.want, c.got) << c.what;
    }
    // Width and Height count inclusive edges, Right - Left + 1, so a single pixel measures 1.
    EXPECT_EQ(1, KexRect(5, 0, 5, 0).Width());
    EXPECT_EQ(1, KexRect(5, 0, 5, 0).Height());
    EXPECT_EQ(11, KexRect(10, 3, 20, 3).Width());
    EXPECT_TRUE(KexRect(1, 2, 3, 4) != KexRect(1, 2, 3, 5));
    EXPECT_FALSE(KexRect(1, 2, 3, 4) != KexRect(1, 2, 3, 4));
}

TEST(KexMessageTest, ConstructorsAndSignalTypes)
{
    // The pointer is only stored and compared, never dereferenced.
    KexThing* target = reinterpret_cast<KexThing*>(0x1000);
    KexMessage plain;
    EXPECT_EQ(nullptr, plain.pSource);
    EXPECT_EQ(nullptr, plain.pTarget);
    EXPECT_EQ(nullptr, plain.pNext);
    KexMessage typed(PM_CLOSE);
    EXPECT_EQ(PM_CLOSE, typed.Type);
    KexMessage targeted(target, PM_TIMER);
    EXPECT_EQ(target, targeted.pTarget);
    EXPECT_EQ(PM_TIMER, targeted.Type);
    EXPECT_EQ(nullptr, targeted.pSource);

    // Eight bytes holds four 16-bit edges.
    EXPECT_EQ(8u, sizeof(KexRect));
    // A signal type is 0x8000 plus the id times 16 plus the signal kind: 0x8000 + 10 * 16 + 4 =
    // 0x80A4.
    EXPECT_EQ(0x80A4, KexSignalType(10, PSF_CLICKED));
    EXPECT_EQ(0x8054, KexSignalType(5, PSF_CLICKED));
    EXPECT_EQ(0x8034, KexSignalType(3, PSF_CLICKED));
    // Ids above 0x7FF wrap to 16 bits.
    EXPECT_EQ((KEXUSHORT)(0x800 * 16 + 4 + 0x8000), KexSignalType(0x800, PSF_CLICKED));
    EXPECT_EQ(22, PM_EXIT);
    EXPECT_EQ(32, PM_TIMER);
    EXPECT_EQ(45, PM_SURFACE_CHANGE);
    EXPECT_EQ(50, PM_SWIPE_SCROLL);
}

// A handler tells its children's signals apart in one switch: the signal
// types are constants, so they stand as case labels.
static const char* WhichSignal(KEXUSHORT Type)
{
    switch (Type) {
    case KexSignalType(5, PSF_CLICKED):
        return "clicked 5";
    case KexSignalType(5, PSF_CHECK_ON):
        return "check on 5";
    case KexSignalType(6, PSF_DOT_ON):
        return "dot on 6";
    case KexSignalType(7, PSF_SLIDER_CHANGE):
        return "slider 7";
    case KexSignalType(8, PSF_LIST_SELECT):
        return "list 8";
    default:
        return "other";
    }
}

TEST(KexMessageTest, SignalTypesAreCaseLabels)
{
    // The static_assert only compiles if KexSignalType is a constant expression.
    static_assert(KexSignalType(5, PSF_CLICKED) == 0x8054, "a constant expression");
    const struct {
        KEXUSHORT type;
        const char* which;
    } cases[] = {
        {0x8054, "clicked 5"}, {0x8058, "check on 5"}, {0x806A, "dot on 6"},
        {0x8079, "slider 7"},  {0x808C, "list 8"},     {0x8059, "other"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.which, WhichSignal(c.type)) << std::hex << c.type;
    }
}

static std::u16string Wide(const KEXCHAR* s)
{
    // The length comes from KexStrLen, so the terminator is not included.
    return std::u16string(reinterpret_cast<const char16_t*>(s), KexStrLen(s));
}

TEST(KexStringTest, CopyCompareAndWiden)
{
    // Each buffer has room for its text plus a terminator, abc[4] for three characters.
    KEXCHAR abc[4], ab[3], abcd[5], empty[1];
    AsciiToUnicode(abc, "abc");
    AsciiToUnicode(ab, "ab");
    AsciiToUnicode(abcd, "abcd");
    AsciiToUnicode(empty, "");

    struct StrnCase { const KEXCHAR* src; std::u16string want; bool terminated; };
    const StrnCase cases[] = {
        {ab, u"ab", true},
        {abc, u"abc", false},
        {abcd, u"abc", false},
    };
    for (const StrnCase& c : cases) {
        // The 0x7777 fill shows which characters KexStrnCpy wrote.
        KEXCHAR buf[6] = {0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777};
        EXPECT_EQ(buf, KexStrnCpy(buf, c.src, 3));
        EXPECT_EQ(c.want, std::u16string(reinterpret_cast<char16_t*>(buf), c.want.size()));
        if (c.terminated) {
            // A source shorter than the maximum of 3 is copied with its terminator.
            EXPECT_EQ(0, buf[c.want.size()]);
        } else {
            EXPECT_EQ(0x7777, buf[3]) << "no terminator past the maximum";
        }
    }

    // KexStrCmp returns -1, 0 or 1; a string that is a prefix of another orders first.
    EXPECT_EQ(-1, KexStrCmp(ab, abc));
    EXPECT_EQ(1, KexStrCmp(abc, ab));
    EXPECT_EQ(0, KexStrCmp(empty, empty));
    EXPECT_EQ(0, KexStrCmp(abc, abc));
    KEXCHAR high[2] = {0xFFFF, 0};
    EXPECT_EQ(1, KexStrCmp(high, abc)) << "characters compare unsigned";

    KEXCHAR wide[8];
    // Each narrow byte widens to one 16-bit character with its byte value, so 0xE9 becomes 0x00E9.
    KexStrCpy(wide, "\xE9t\xE9");
    EXPECT_EQ(0x00E9, wide[0]);
    EXPECT_EQ(u"\u00e9t\u00e9", Wide(wide));
    KEXCHAR copy[8];
    EXPECT_EQ(copy, KexStrCpy(copy, abc));
    EXPECT_EQ(u"abc", Wide(copy));
    EXPECT_EQ(3, KexStrLen(abc));
    EXPECT_EQ(0, KexStrLen(empty));

    char narrow[16];
    // The char overloads copy, append and measure plain byte strings.
    KexStrCpy(narrow, "ab");
    KexStrCat(narrow, "cd");
    EXPECT_STREQ("abcd", narrow);
    EXPECT_EQ(4, KexStrLen(narrow));
}

static std::string Narrow(const KEXCHAR* s)
{
    std::string out;
    // Each 16-bit character is cut to its low byte; the formatter writes only ASCII here.
    for (; *s; s++) out += static_cast<char>(*s);
    return out;
}

TEST(KexFormatTest, IntegersAndFixedDecimals)
{
    const struct {
        KEXLONG value;
        // -1 selects KexFormatInt; any other value is the decimal count for KexFormatFixed.
        int decimals;  // -1: KexFormatInt
        // Pads with leading zeros to the given width, placing the minus sign before them, as in
        // "-07".
        int digits;    // MinDigits / IntDigits
        const char* text;
    } cases[] = {
        {0, -1, 1, "0"},           {7, -1, 2, "07"},          {-7, -1, 2, "-07"},
        {123456, -1, 1, "123456"}, {-2147483647 - 1, -1, 1, "-2147483648"},
        {2147483647, -1, 12, "002147483647"},
        {1234, 2, 1, "12.34"},     {-1234, 2, 1, "-12.34"},   {5, 2, 1, "0.05"},
        {-5, 1, 1, "-0.5"},        {95, 1, 2, "09.5"},        {0, 3, 1, "0.000"},
        {42, 0, 1, "42"},          {-2147483647 - 1, 9, 1, "-2.147483648"},
    };
    for (const auto& c : cases) {
        KEXCHAR out[32];
        KEXINT n = c.decimals < 0 ? KexFormatInt(out, 32, c.value, c.digits)
                                  : KexFormatFixed(out, 32, c.value, c.decimals, c.digits);
        EXPECT_EQ(c.text, Narrow(out)) << c.value << " " << c.decimals;
        // The returned count is the text length without the terminator.
        EXPECT_EQ((KEXINT)std::strlen(c.text), n) << c.text;
    }
}

TEST(KexFormatTest, ChainsAndNeverWritesPastItsRoom)
{
    KEXCHAR text[16];
    for (KEXCHAR& c : text) c = 0xAAAA;
    KEXINT n = KexFormatText(text, 16, "Volume: ");
    // n serves both as the write offset and to work out the room left: 16 - 8 leaves 8 for "7.5".
    n += KexFormatFixed(text + n, 16 - n, 75, 1);
    EXPECT_EQ("Volume: 7.5", Narrow(text));
    EXPECT_EQ(11, n);
    // The terminator sits at text[11]; text[12] keeps its fill.
    EXPECT_EQ(0xAAAA, text[12]) << "nothing written past the terminator";

    // A piece that does not fit leaves an empty text, never a cut number.
    KEXCHAR small[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    // "-12" and its terminator exactly fill four characters.
    EXPECT_EQ(3, KexFormatInt(small, 4, -12));
    EXPECT_EQ("-12", Narrow(small));
    // "1234" needs five characters with its terminator, so the output is the empty text, not
    // "123".
    EXPECT_EQ(0, KexFormatInt(small, 4, 1234));
    EXPECT_EQ(0, small[0]);
    EXPECT_EQ(0, KexFormatFixed(small, 4, 1234, 1));
    EXPECT_EQ(0, KexFormatText(small, 4, "long"));
    EXPECT_EQ(0, small[0]);
    EXPECT_EQ(0, KexFormatInt(small, 0, 1)) << "no room at all";
    EXPECT_EQ(0, KexFormatFixed(small, 4, 1, 10)) << "more decimals than a number has";
}

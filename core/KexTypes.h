// Vocabulary of the Kex GUI library: scalar types, points and rectangles,
// the message record with its codes, signals, status and style flags,
// object type codes, scroll records and the 16-bit string helpers.
#ifndef KEX_CORE_KEXTYPES_H
#define KEX_CORE_KEXTYPES_H

#include <stdint.h>
#include <stddef.h>

typedef int32_t  KEXBOOL;    // FALSE 0, TRUE 1; any nonzero value counts as true
typedef int32_t  KEXINT;
typedef uint32_t KEXUINT;    // resource ids, colour ids
typedef int32_t  KEXLONG;
typedef uint32_t KEXULONG;   // flag words
typedef int16_t  KEXSHORT;   // coordinates
typedef uint16_t KEXUSHORT;  // object ids, message types and parameters
typedef int8_t   KEXBYTE;
typedef uint8_t  KEXUBYTE;
typedef uint16_t KEXCHAR;    // one character of display text (16-bit)
typedef char     KEXCT;      // narrow text: file names, console output
typedef uint32_t KEXCOLOR;   // 0xAARRGGBB
typedef int32_t  KexFixed;   // fixed point, 10 fraction bits

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

class KexThing;

// ---------------------------------------------------------------------------
// Point and rectangle. Rectangles include both edges and are never
// normalised: an intersection of disjoint rectangles is "inside out".

struct KexPoint {
    KEXSHORT x;
    KEXSHORT y;

    KexPoint() = default;
    KexPoint(KEXINT ax, KEXINT ay) : x((KEXSHORT)ax), y((KEXSHORT)ay) {}
    void Set(KEXINT ax, KEXINT ay) { x = (KEXSHORT)ax; y = (KEXSHORT)ay; }
    bool operator==(const KexPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KexPoint& o) const { return !(*this == o); }
};

struct KexRect {
    KEXSHORT Left;
    KEXSHORT Top;
    KEXSHORT Right;
    KEXSHORT Bottom;

    KexRect() = default;
    KexRect(KEXINT l, KEXINT t, KEXINT r, KEXINT b)
        : Left((KEXSHORT)l), Top((KEXSHORT)t), Right((KEXSHORT)r), Bottom((KEXSHORT)b) {}

    void Set(KEXINT l, KEXINT t, KEXINT r, KEXINT b)
    {
        Left = (KEXSHORT)l; Top = (KEXSHORT)t; Right = (KEXSHORT)r; Bottom = (KEXSHORT)b;
    }
    KEXINT Width() const { return Right - Left + 1; }
    KEXINT Height() const { return Bottom - Top + 1; }

    KEXBOOL Contains(const KexPoint& p) const { return Contains(p.x, p.y); }
    KEXBOOL Contains(KEXINT x, KEXINT y) const
    {
        return Left <= x && x <= Right && Top <= y && y <= Bottom;
    }
    KEXBOOL Contains(const KexRect& That) const
    {
        return That.Left >= Left && That.Right <= Right && That.Top >= Top &&
               That.Bottom <= Bottom;
    }
    // Whether the two share a pixel: an empty rectangle (right of its left
    // or above its top, such as the clip of a thing wholly outside its
    // parent's client area) shares none.
    KEXBOOL Overlap(const KexRect& That) const
    {
        return Right >= That.Left && Bottom >= That.Top && That.Bottom >= Top &&
               That.Right >= Left && Left <= Right && Top <= Bottom && That.Left <= That.Right &&
               That.Top <= That.Bottom;
    }
    void Shift(KEXINT dx, KEXINT dy)
    {
        Left = (KEXSHORT)(Left + dx); Right = (KEXSHORT)(Right + dx);
        Top = (KEXSHORT)(Top + dy); Bottom = (KEXSHORT)(Bottom + dy);
    }
    void MoveTo(KEXINT x, KEXINT y) { Shift(x - Left, y - Top); }

    KexRect operator&=(const KexRect& That)
    {
        if (That.Left > Left) Left = That.Left;
        if (That.Top > Top) Top = That.Top;
        if (That.Right < Right) Right = That.Right;
        if (That.Bottom < Bottom) Bottom = That.Bottom;
        return *this;
    }
    KexRect operator&(const KexRect& That) const
    {
        KexRect r = *this;
        r &= That;
        return r;
    }
    KexRect operator|=(const KexRect& That)
    {
        if (That.Left < Left) Left = That.Left;
        if (That.Top < Top) Top = That.Top;
        if (That.Right > Right) Right = That.Right;
        if (That.Bottom > Bottom) Bottom = That.Bottom;
        return *this;
    }
    KexRect operator+=(KEXINT n)
    {
        Left = (KEXSHORT)(Left - n); Top = (KEXSHORT)(Top - n);
        Right = (KEXSHORT)(Right + n); Bottom = (KEXSHORT)(Bottom + n);
        return *this;
    }
    KexRect operator-=(KEXINT n)
    {
        Left = (KEXSHORT)(Left + n); Top = (KEXSHORT)(Top + n);
        Right = (KEXSHORT)(Right - n); Bottom = (KEXSHORT)(Bottom - n);
        if (Right < Left) Right = Left;
        if (Bottom < Top) Bottom = Top;
        return *this;
    }
    // Post-decrement shrinks by one and yields the shrunk rectangle.
    KexRect operator--(int) { return *this -= 1; }
    bool operator!=(const KexRect& That) const
    {
        return Left != That.Left || Top != That.Top || Right != That.Right ||
               Bottom != That.Bottom;
    }
    bool operator==(const KexRect& That) const { return !(*this != That); }
    bool IsEmpty() const { return Right < Left || Bottom < Top; }
};

// A point in fixed point (10 fraction bits), used by wide-line drawing.
struct KexFixedPoint {
    KexFixed x;
    KexFixed y;
};

// ---------------------------------------------------------------------------
// Message record.

struct KexMessage {
    KexThing*  pSource;
    KexThing*  pTarget;
    KEXUSHORT  Type;
    KEXUSHORT  Param;
    union {
        KexRect   Rect;
        KexPoint  Point;
        KEXLONG   ExtParams[2];
        void*     pData;
        KEXLONG   UserLong[2];
        KEXULONG  UserULong[2];
        KEXSHORT  UserShort[4];
        KEXUSHORT UserUShort[4];
        KEXUBYTE  UserUByte[8];
    };
    KexMessage* pNext;

    KexMessage() : pSource(NULL), pTarget(NULL), pNext(NULL) {}
    explicit KexMessage(KEXUSHORT type) : pSource(NULL), pTarget(NULL), Type(type), pNext(NULL) {}
    KexMessage(KexThing* target, KEXUSHORT type)
        : pSource(NULL), pTarget(target), Type(type), pNext(NULL) {}
};

enum KexSystemMessage {
    PM_ADD = 1,
    PM_REMOVETHING,
    PM_DESTROY,
    PM_SIZE,
    PM_MOVE,
    PM_CLOSE,
    PM_HIDE,
    PM_SHOW,
    PM_POINTER_MOVE,
    PM_LBUTTONDOWN,
    PM_LBUTTONUP,
    PM_RBUTTONDOWN,
    PM_RBUTTONUP,
    PM_DRAW,
    PM_CURRENT,
    PM_NONCURRENT,
    PM_GAINED_KEYBOARD,
    PM_LOST_KEYBOARD,
    PM_LANGUAGE_CHANGE,
    PM_POINTER_ENTER,
    PM_POINTER_EXIT,
    PM_EXIT,
    PM_ADDICON,
    PM_BEGIN_MOVE,
    PM_PARENTSIZED,
    PM_VSCROLL,
    PM_HSCROLL,
    PM_MAXIMIZE,
    PM_MINIMIZE,
    PM_RESTORE,
    PM_CLOSE_SIBLINGS,
    PM_TIMER,
    PM_KEY,
    PM_KEY_RELEASE,
    PM_CUT,
    PM_COPY,
    PM_PASTE,
    PM_SLIDER_DRAG,
    PM_MWCOMPLETE,
    PM_DIALOG_NOTIFY,
    PM_DIALOG_APPLY,
    PM_MOVE_FOCUS,
    PM_DRAW_NOTIFY,
    PM_RESOURCE_CHANGE,
    PM_SURFACE_CHANGE,
    PM_OPENGL_REFRESH,
    PM_VSWIPE,
    PM_HSWIPE,
    PM_START_SWIPE,
    PM_SWIPE_SCROLL
};

const KEXUSHORT FIRST_USER_MESSAGE = 0x4000;
const KEXUSHORT FIRST_SIGNAL = 0x8000;

// Signal numbers (0..15); a signal travels as message type
// 0x8000 + id * 16 + signal, truncated to 16 bits.
enum KexSignal {
    PSF_SIZED = 0,
    PSF_FOCUS_RECEIVED = 1,
    PSF_FOCUS_LOST = 2,
    PSF_KEY_RECEIVED = 3,
    PSF_CLICKED = 4,
    PSF_RIGHTCLICK = 5,
    PSF_CHECK_ON = 8,
    PSF_SCROLL_CHANGE = 8,
    PSF_CHECK_OFF = 9,
    PSF_SLIDER_CHANGE = 9,
    PSF_DOT_ON = 10,
    PSF_DOT_OFF = 11,
    PSF_LIST_SELECT = 12
};

// The message type of signal Signal from the child with id Id: usable as a
// case label (switch (Mesg.Type) { case KexSignalType(OK, PSF_CLICKED): ... }).
constexpr KEXUSHORT KexSignalType(KEXUSHORT Id, KEXUBYTE Signal)
{
    return (KEXUSHORT)((KEXULONG)Id * 16u + Signal + 0x8000u);
}

// Status flags (mStatus).
const KEXULONG STAT_VISIBLE          = 0x00001;
const KEXULONG STAT_CURRENT          = 0x00002;
const KEXULONG STAT_ACCEPTS_POINTER  = 0x00004;
const KEXULONG STAT_SIZEABLE         = 0x00008;
const KEXULONG STAT_MOVEABLE         = 0x00010;
const KEXULONG STAT_NONCLIENT        = 0x00020;
const KEXULONG STAT_ACCEPTS_FOCUS    = 0x00040;
const KEXULONG STAT_KEEPS_FOCUS      = 0x00080;
const KEXULONG STAT_LAST_CURRENT     = 0x00100;
const KEXULONG STAT_TRACK_SCROLL     = 0x00200;
const KEXULONG STAT_INPUT_TARGET     = 0x00400;
const KEXULONG STAT_POINTER_CAPTURED = 0x00800;
const KEXULONG STAT_WINDOW           = 0x01000;
const KEXULONG STAT_BUTTON           = 0x02000;
const KEXULONG STAT_TOPMOST          = 0x04000;
const KEXULONG STAT_OWNS_VIEWPORTS   = 0x08000;
const KEXULONG STAT_HIDDEN           = 0x10000;

// Style flags (mStyle): frame kind in the low five bits, then generic bits.
const KEXULONG FRAME_NONE        = 0x01;
const KEXULONG FRAME_THIN        = 0x02;
const KEXULONG FRAME_RAISED      = 0x04;
const KEXULONG FRAME_RECESSED    = 0x08;
const KEXULONG FRAME_THICK       = 0x10;
const KEXULONG FRAME_MASK        = 0x1F;
const KEXULONG JUSTIFY_RIGHT     = 0x20;
const KEXULONG JUSTIFY_LEFT      = 0x40;
const KEXULONG JUSTIFY_CENTER    = 0x80;
const KEXULONG STYLE_COPY_TEXT   = 0x10000000;
const KEXULONG STYLE_TRANSPARENT = 0x40000000;
const KEXULONG STYLE_ENABLED     = 0x80000000;

// Class-specific style bits.
const KEXULONG TB_EDITABLE         = 0x100;
const KEXULONG TB_WORD_WRAP        = 0x400;
const KEXULONG ALIGN_TOP           = 0x200;
const KEXULONG ALIGN_BOTTOM        = 0x400;
const KEXULONG BTN_AUTO_REPEAT     = 0x10000;
const KEXULONG BTN_PRESSED         = 0x20000;
const KEXULONG BTN_SIGNAL_ON_DOWN  = 0x40000;
const KEXULONG BTN_CHECKBOX        = 0x100000;
const KEXULONG BTN_RADIO           = 0x200000;
const KEXULONG BTN_PART            = 0x400000;
const KEXULONG BTN_FOCUSED         = 0x20000000;
const KEXULONG MB_SEPARATOR        = 0x100;
const KEXULONG MB_CHECKABLE        = 0x200;
const KEXULONG MB_CHECKED          = 0x400;
const KEXULONG MB_DOTABLE          = 0x800;
const KEXULONG MB_DOTTED           = 0x1000;
const KEXULONG TITLE_SYSTEM_MENU   = 0x200;
const KEXULONG TITLE_MIN_MAX       = 0x400;
const KEXULONG TITLE_CLOSE         = 0x800;
const KEXULONG SCROLL_END_BUTTONS  = 0x1000;
const KEXULONG SCROLL_TILE_BACK    = 0x2000;
const KEXULONG SCROLL_TILE_THUMB   = 0x4000;
const KEXULONG SCROLL_PROPORTIONAL = 0x8000;

// Object type codes (mType); 0x200 and up are windows.
const KEXUSHORT OBJ_THING            = 1;
const KEXUSHORT OBJ_TITLE            = 2;
const KEXUSHORT OBJ_MENU             = 3;
const KEXUSHORT OBJ_BUTTON           = 5;
const KEXUSHORT OBJ_HSCROLL          = 6;
const KEXUSHORT OBJ_VSCROLL          = 7;
const KEXUSHORT OBJ_ICON             = 8;
const KEXUSHORT OBJ_MENU_BAR         = 9;
const KEXUSHORT OBJ_MENU_BUTTON      = 10;
const KEXUSHORT OBJ_TEXT_BUTTON      = 11;
const KEXUSHORT OBJ_ICON_BUTTON      = 12;
const KEXUSHORT OBJ_BITMAP_BUTTON    = 13;
const KEXUSHORT OBJ_STATUS_BAR       = 16;
const KEXUSHORT OBJ_TOOL_BAR         = 28;
const KEXUSHORT OBJ_WINDOW           = 512;
const KEXUSHORT OBJ_DIALOG           = 513;
const KEXUSHORT OBJ_TEXT_BOX         = 516;
const KEXUSHORT OBJ_DECORATED_WINDOW = 518;

// ---------------------------------------------------------------------------
// Scroll records.

struct KexScrollInfo {
    KEXINT Min;
    KEXINT Max;
    KEXINT Current;
    KEXINT Step;
    KEXINT Visible;
};

enum KexScrollBitmap {
    PBMI_SCROLL_FILL = 0,
    PBMI_SCROLL_UP = 1,
    PBMI_SCROLL_DN = 2,
    PBMI_THUMB_FILL = 3,
    PBMI_THUMB_UP = 4,
    PBMI_THUMB_DN = 5
};

struct KexScrollDrawInfo {
    KEXUINT  BitmapIds[6];
    KEXULONG Style;
    KEXSHORT MinOffset;
    KEXSHORT MaxOffset;
    KEXSHORT Width;
    KEXSHORT ThumbWidth;
};

// ---------------------------------------------------------------------------
// 16-bit string helpers (core/KexString.cpp).

KEXCHAR* KexStrCpy(KEXCHAR* pPut, const KEXCHAR* pGet);
KEXCHAR* KexStrCpy(KEXCHAR* pPut, const KEXCT* pGet);
KEXCT*   KexStrCpy(KEXCT* pPut, const KEXCT* pGet);
KEXCHAR* KexStrnCpy(KEXCHAR* pPut, const KEXCHAR* pGet, int iMax);
int      KexStrCmp(const KEXCHAR* pOne, const KEXCHAR* pTwo);
int      KexStrLen(const KEXCHAR* pText);
int      KexStrLen(const KEXCT* pText);
KEXCT*   KexStrCat(KEXCT* pPut, const KEXCT* pGet);
void     AsciiToUnicode(KEXCHAR* pPut, const KEXCT* pGet);

#endif  // KEX_CORE_KEXTYPES_H

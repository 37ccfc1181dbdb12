// The built-in tables: default colours, the system string page and the two
// built-in fonts, installed by Initialize.
#include "resources/KexResourceManager.h"
#include "screendrv/KexSysFonts.h"

// Initialize copies each Color into mpSystemColorTable at index ColorId and stops at the entry
// whose ColorId is 0xFFFF, so that terminator is never stored. Every other ColorId must be below
// mColorTableSize (101), because nothing checks the range. If an id appeared twice, the later
// entry would win.
static const KexColorTableEntry DefaultColorTable[] = {
    {0xFF000000, CID_BLACK},            {0xFFBF0000, CID_RED},
    {0xFF00BF00, CID_GREEN},            {0xFFBFBF00, CID_BROWN},
    {0xFF0000BF, CID_BLUE},             {0xFFBF00BF, CID_MAGENTA},
    {0xFF00BFBF, CID_CYAN},             {0xFFC0C0C0, CID_LIGHTGRAY},
    {0xFF808080, CID_DARKGRAY},         {0xFFFF0000, CID_LIGHTRED},
    {0xFF00FF00, CID_LIGHTGREEN},       {0xFFFFFF00, CID_YELLOW},
    {0xFF0000FF, CID_LIGHTBLUE},        {0xFFFF00FF, CID_LIGHTMAGENTA},
    {0xFF00FFFF, CID_LIGHTCYAN},        {0xFFFFFFFF, CID_WHITE},
    {0xFFFFFFFF, CID_HIGHLIGHT},        {0xFF808080, CID_LOWLIGHT},
    {0xFF000000, CID_SHADOW},           {0xFF0000BF, CID_ACTIVE_TITLE},
    {0xFFC0C0C0, CID_INACTIVE_TITLE},   {0xFF000000, CID_NORMAL_TEXT},
    {0xFFFFFFFF, CID_HIGH_TEXT},        {0xFFFFFFFF, CID_NORM_TEXT_BACK},
    {0xFF0000BF, CID_HIGH_TEXT_BACK},   {0xFFFFFFFF, CID_CLIENT},
    {0xFFC0C0C0, CID_DIALOG},           {0xFFC0C0C0, CID_BORDER},
    {0xFFC0C0C0, CID_WIDGET_FILL},      {0xFFC0C0C0, CID_SBUTTON_FACE},
    {0xFF0000FF, CID_SBUTTON_TEXT},     {0xFF0000FF, CID_CURSOR},
    {0xFF000000, CID_DESKTOP},          {0xFFC0C0C0, CID_SCROLL_FILL},
    {0xFFC0C0C0, CID_SCROLL_THUMB},     {0xFF000000, CID_CHART_BACK},
    {0xFF808080, CID_CHART_GRID},       {0xFFFFFFFF, CID_CHART_LABEL},
    {0xFF00FF00, CID_CHART_LINE},       {0xFFBF0000, CID_DIAL_NEEDLE},
    {0xFF000000, CID_DIAL_ANCHOR},      {0xFFC0C0C0, CID_TREE_LINE},
    {0xFFBF0000, CID_TREE_TOGGLE},      {0xFFFFFF00, CID_HELP_PRMPT},
    {0xFF00FFFF, CID_MENUBAR_HOV},      {0xFFFFFFFF, CID_MENUBTN},
    {0xFF00FFFF, CID_MENUBTN_HOV},      {0xFFC0C0C0, CID_MENUBTN_SEP1},
    {0xFFFFFFFF, CID_MENUBTN_SEP2},     {0xFFC0C0C0, CID_MENUBTN_DIS},
    {0xFF0000FF, CID_COMBOBOX_TEXTBACK},
    {0xFF808080, CID_BTN_BORDER1},      {0xFF0000BF, CID_BTN_BORDER1_PSH},
    {0xFF0000FF, CID_BTN_BORDER1_FOC},  {0xFFC0C0C0, CID_BTN_BORDER1_DIS},
    {0xFFFFFFFF, CID_BTN_BORDER2},      {0xFFC0C0C0, CID_BTN_BORDER2_PSH},
    {0xFFFFFFFF, CID_BTN_BORDER2_FOC},  {0xFFFFFFFF, CID_BTN_BORDER2_DIS},
    {0xFFFFFFFF, CID_BTN_GRAD1},        {0xFFFFFFFF, CID_BTN_GRAD1_PSH},
    {0xFFFFFFFF, CID_BTN_GRAD1_FOC},    {0xFFC0C0C0, CID_BTN_GRAD1_DIS},
    {0xFFC0C0C0, CID_BTN_GRAD2},        {0xFF00BFBF, CID_BTN_GRAD2_PSH},
    {0xFF00FFFF, CID_BTN_GRAD2_FOC},    {0xFFC0C0C0, CID_BTN_GRAD2_DIS},
    {0xFFC0C0C0, CID_TITLE_GRAD1},      {0xFFC0C0C0, CID_TITLE_GRAD2},
    {0xFFC0C0C0, CID_TITLE_GRAD3},      {0xFFFFFFFF, CID_TITLE_GRAD4},
    {0xFFC0C0C0, CID_TITLE_GRAD5},      {0xFF0000BF, CID_TITLE_GRAD1_SEL},
    {0xFF0000FF, CID_TITLE_GRAD2_SEL},  {0xFF0000FF, CID_TITLE_GRAD3_SEL},
    {0xFF00BFBF, CID_TITLE_GRAD4_SEL},  {0xFF0000FF, CID_TITLE_GRAD5_SEL},
    {0xFFFFFFFF, CID_MENUBAR_GRAD1},    {0xFFC0C0C0, CID_MENUBAR_GRAD2},
    {0xFF808080, CID_SLIDEBTN_GRAD1},   {0xFF0000FF, CID_SLIDEBTN_GRAD1_FOC},
    {0xFF0000BF, CID_SLIDEBTN_GRAD1_PSH}, {0xFFFFFFFF, CID_SLIDEBTN_GRAD2},
    {0xFF00FFFF, CID_SLIDEBTN_GRAD2_FOC}, {0xFF00BFBF, CID_SLIDEBTN_GRAD2_PSH},
    {0, 0xFFFF},
};

// Each string is built one KEXCHAR at a time with a closing zero, so every element has the width
// of KEXCHAR and not of a narrow char literal.
static const KEXCHAR kOk[] = {'O', 'K', 0};
static const KEXCHAR kNo[] = {'N', 'o', 0};
static const KEXCHAR kYes[] = {'Y', 'e', 's', 0};
static const KEXCHAR kAbort[] = {'A', 'b', 'o', 'r', 't', 0};
static const KEXCHAR kCancel[] = {'C', 'a', 'n', 'c', 'e', 'l', 0};
static const KEXCHAR kRetry[] = {'R', 'e', 't', 'r', 'y', 0};
static const KEXCHAR kClose[] = {'C', 'l', 'o', 's', 'e', 0};
static const KEXCHAR kApply[] = {'A', 'p', 'p', 'l', 'y', 0};
static const KEXCHAR kLetterA[] = {'A', 0};
static const KEXCHAR kMinimize[] = {'M', 'i', 'n', 'i', 'm', 'i', 'z', 'e', 0};
static const KEXCHAR kMaximize[] = {'M', 'a', 'x', 'i', 'm', 'i', 'z', 'e', 0};
// kEmpty is text of length zero. The nullptr slots of KexSystemStringArray have no text at all.
static const KEXCHAR kEmpty[] = {0};
static const KEXCHAR kRestore[] = {'R', 'e', 's', 't', 'o', 'r', 'e', 0};
static const KEXCHAR kBlank[] = {' ', 0};
static const KEXCHAR kHelp[] = {'H', 'e', 'l', 'p', 0};
static const KEXCHAR kEllipsis[] = {'.', '.', '.', 0};

// Ids 1 to 41; 16 to 40 have no text.
static const KEXCHAR* const KexSystemStringArray[41] = {
    kOk, kNo, kYes, kAbort, kCancel, kRetry, kClose, kApply, kLetterA,
    kMinimize, kMaximize, kEmpty, kRestore, kBlank, kHelp,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    kEllipsis,
};

// The system page holds a single language, so this outer table has one slot, which points at the
// id array of that language.
static const KEXCHAR* const* const KexSystemStringTable[1] = {KexSystemStringArray};

// The system page covers ids 1 to 41 in one language. It has no following page.
static const KexStringTablePage KexSystemStringPage = {
    1, 41, 1, KexSystemStringTable, nullptr,
};

// Font of each system font id; the reserved ids 21 to 29 have none.
static KexFont* const kSystemFonts[MAX_FIDS] = {
    &SysFont,  &MenuFont, &SysFont,  &MenuFont, &MenuFont, &MenuFont, &MenuFont,
    &MenuFont, &MenuFont, &SysFont,  &SysFont,  &SysFont,  &MenuFont, &MenuFont,
    &MenuFont, &SysFont,  &MenuFont, &MenuFont, &MenuFont, &SysFont,  &SysFont,
    nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,
    nullptr,   nullptr,   &SysFont,  &MenuFont,
};

// The system string page is registered before anything else. Every lookup table is then sized and
// filled: bitmaps empty, colours from DefaultColorTable, and fonts from kSystemFonts.
void KexResourceManager::Initialize()
{
    // The chain is emptied so that the system page becomes its first page. InstallLoadedStrings
    // keeps that first page and retires every page after it.
    mpStringTable = nullptr;
    AddResource(&KexSystemStringPage, FALSE);

    // All 80 bitmap slots start out null. RetireLoadedTables scans these slots to decide which
    // loaded bitmaps are still installed and must be kept.
    mBitmapTableSize = 80;
    mpSystemBitmapTable = new const KexBitmap*[mBitmapTableSize];
    for (KEXUINT i = 0; i < mBitmapTableSize; i++) {
        mpSystemBitmapTable[i] = nullptr;
    }

    // Entries the default list does not name (85 to 100) are opaque black,
    // as table growth fills them.
    mColorTableSize = 101;
    // Every slot is set to 0xFF000000 before the defaults are applied. Any id the list leaves out,
    // 85 to 100 among them, keeps that value.
    mpSystemColorTable = new KEXCOLOR[mColorTableSize];
    for (KEXUINT i = 0; i < mColorTableSize; i++) {
        mpSystemColorTable[i] = 0xFF000000u;
    }
    // The pointer walks the list until it reaches the sentinel id 0xFFFF, whatever the number of
    // entries before it.
    for (const KexColorTableEntry* p = DefaultColorTable; p->ColorId != 0xFFFF; p++) {
        mpSystemColorTable[p->ColorId] = p->Color;
    }

    // There are 48 font slots. Slots below MAX_FIDS take the font of the same id from
    // kSystemFonts, where the reserved ids map to nullptr, and every slot from MAX_FIDS up is
    // null.
    mFontTableSize = 48;
    mpSystemFontTable = new KexFont*[mFontTableSize];
    for (KEXUINT i = 0; i < mFontTableSize; i++) {
        // The bound check keeps the read inside kSystemFonts, which holds only MAX_FIDS entries.
        // Entries of kSystemFonts that its initializer leaves out are null.
        mpSystemFontTable[i] = i < (KEXUINT)MAX_FIDS ? kSystemFonts[i] : nullptr;
    }
}

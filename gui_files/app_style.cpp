/*
 * Builds app_caption values for three looks (heading, label and plain) through one Make that fills
 * every field. Each value holds a string, two fonts, an anchor x, a baseline, a maximum width, top
 * and bottom colours, an outline colour and a shadow with its downward offset. Two factories put
 * such captions on caption_icons: NewHeading places one centred heading, and NewTurnIndicator
 * places one label for each turn-pill bitmap.
 */
#include "gui_files/app_style.h"

#include "gui_files/resources_ids.h"

namespace {

const KEXCOLOR WHITE = 0xFFFFFFFF;
const KEXCOLOR GOLD_LIGHT = 0xFFFFD86A;
const KEXCOLOR HEADING_OUTLINE = 0xFF1A0F40;
// Black at half strength over the background where the headings sit.
const KEXCOLOR HEADING_SHADOW = 0xFF0B1128;
// Rows the heading shadow is drawn below the words.
const KEXINT HEADING_SHADOW_DY = 3;

// Shadows of the turn pills' words: black at 45 % over each pill.
const KEXCOLOR PILL_P1_SHADOW = 0xFF7F1F29;
const KEXCOLOR PILL_P2_SHADOW = 0xFF1A4A8C;
const KEXCOLOR PILL_OVER_SHADOW = 0xFF313645;
// All three pill captions share this x, baseline and width, so the word keeps its place whichever
// pill bitmap is shown.
const KEXINT PILL_X = 80;
const KEXINT PILL_BASELINE = 22;
const KEXINT PILL_WIDTH = 108;

app_caption Make(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x, KEXINT Baseline,
                 KEXINT MaxWidth, KEXCOLOR Top, KEXCOLOR Bottom, KEXCOLOR Outline, KEXCOLOR Shadow,
                 KEXINT ShadowDy)
{
    app_caption c;
    c.StringId = StringId;
    c.FontId = FontId;
    c.SmallFontId = SmallFontId;
    c.x = x;
    c.Baseline = Baseline;
    c.MaxWidth = MaxWidth;
    c.Top = Top;
    c.Bottom = Bottom;
    c.Outline = Outline;
    c.Shadow = Shadow;
    c.ShadowDy = ShadowDy;
    // Left is FALSE for every caption these factories make.
    c.Left = FALSE;
    return c;
}

}  // namespace

app_caption HeadingCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                           KEXINT Baseline, KEXINT MaxWidth)
{
    // Headings are the only look with distinct top and bottom colours (white over light gold) and
    // a non-zero outline colour.
    return Make(StringId, FontId, SmallFontId, x, Baseline, MaxWidth, WHITE, GOLD_LIGHT,
                HEADING_OUTLINE, HEADING_SHADOW, HEADING_SHADOW_DY);
}

app_caption LabelCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                         KEXINT Baseline, KEXINT MaxWidth, KEXCOLOR Shadow, KEXINT ShadowDy)
{
    // Labels are white top and bottom, with outline colour 0; the shadow colour and offset come
    // from the caller.
    return Make(StringId, FontId, SmallFontId, x, Baseline, MaxWidth, WHITE, WHITE, 0, Shadow,
                ShadowDy);
}

app_caption PlainCaption(KEXUINT StringId, KEXUINT FontId, KEXUINT SmallFontId, KEXINT x,
                         KEXINT Baseline, KEXINT MaxWidth, KEXCOLOR Colour)
{
    // Plain captions use one colour for top and bottom and set outline, shadow and offset all to
    // 0.
    return Make(StringId, FontId, SmallFontId, x, Baseline, MaxWidth, Colour, Colour, 0, 0, 0);
}

caption_icon* NewHeading(const KexRect& Where, KEXUINT BitmapId, KEXUSHORT Id, KEXUINT StringId,
                         KEXUINT FontId, KEXUINT SmallFontId, KEXINT Baseline)
{
    // See-through: the words change with the language, and what lies under
    // them must be drawn again first.
    caption_icon* pIcon = new caption_icon(Where, BitmapId, Id, APP_STYLE_OVERLAY);
    KEXINT Width = Where.Width();
    // The words are anchored at the middle of the icon and kept 4 pixels narrower than it: a
    // Width() of 120 gives x 60 and MaxWidth 116.
    pIcon->AddCaption(0, HeadingCaption(StringId, FontId, SmallFontId, Width / 2, Baseline,
                                        Width - 4));
    return pIcon;
}

caption_icon* NewTurnIndicator(const KexRect& Where, KEXUINT P1, KEXUINT P2, KEXUSHORT Id)
{
    // The icon starts on the P1 bitmap. Each of the three captions is added under one bitmap id
    // (P1, P2 or the game-over bitmap), each with its own string and a shadow matched to that
    // pill.
    caption_icon* pIcon = new caption_icon(Where, P1, Id, APP_STYLE_PLAIN);
    pIcon->AddCaption(P1, LabelCaption(SID_TURN_P1, FID_BOLD_15, FID_BOLD_14, PILL_X, PILL_BASELINE,
                                       PILL_WIDTH, PILL_P1_SHADOW, 1));
    pIcon->AddCaption(P2, LabelCaption(SID_TURN_P2, FID_BOLD_15, FID_BOLD_14, PILL_X, PILL_BASELINE,
                                       PILL_WIDTH, PILL_P2_SHADOW, 1));
    pIcon->AddCaption(BID_TURN_GAME_OVER,
                      LabelCaption(SID_TURN_GAME_OVER, FID_BOLD_15, FID_BOLD_14, PILL_X,
                                   PILL_BASELINE, PILL_WIDTH, PILL_OVER_SHADOW, 1));
    return pIcon;
}

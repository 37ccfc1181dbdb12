// Numbers of the application's images and texts in resources.kxr. The
// system's own ids lie below 64.
#ifndef KEX_GUI_FILES_RESOURCES_IDS_H
#define KEX_GUI_FILES_RESOURCES_IDS_H

#include "core/KexTypes.h"

enum resources_BITMAP_IDS {
    BID_ABOUT_BG = 64,
    BID_BACKGROUND,
    BID_BUTTON_1P,
    BID_BUTTON_2P,
    BID_BUTTON_EXIT,
    BID_BUTTON_EXIT_sel,
    BID_BUTTON_INFO,
    BID_BUTTON_INFO_sel,
    BID_BUTTON_RESET,
    BID_BUTTON_RESET_sel,
    BID_BUTTON_START,
    BID_BUTTON_START_1,
    BID_BUTTON_START_2,
    BID_BUTTON_START_3,
    BID_BUTTON_START_sel,
    BID_C4_BLUE,
    BID_C4_BOARD,
    BID_C4_BOARD_OVERLAY,
    BID_C4_RED,
    BID_GAME_SELECT_C4,
    BID_GAME_SELECT_C4_sel,
    BID_GAME_SELECT_TILT,
    BID_GAME_SELECT_TILT_sel,
    BID_GAME_SELECT_TTT,
    BID_GAME_SELECT_TTT_sel,
    BID_GAME_TITLE_C4,
    BID_GAME_TITLE_TILT,
    BID_GAME_TITLE_TTT,
    BID_KEX_TITLE,
    BID_TORBA_LOGO,
    BID_TILT_BALL,
    BID_TILT_BOARD,
    BID_TILT_GOAL,
    BID_TILT_TRAP,
    BID_TTT_BOARD,
    BID_TURN_GAME_OVER,
    BID_TURN_P1,
    BID_TURN_P2,
    BID_WINNER_BG_DRAW,
    BID_WINNER_BG_P1,
    BID_WINNER_BG_P2,
    BID_WINNER_BG_TILT_LOSE,
    BID_WINNER_BG_TILT_WIN,
    BID_Null,
    BID_BUTTON_START_GO,
    BID_TTT_Blank,
    BID_TTT_O,
    BID_TTT_X,
    BID_TTT_TURN_P1,
    BID_TTT_TURN_P2,
    BID_WINNER_BG_COMPUTER,
    BID_BUTTON_LANGUAGE,
    BID_BUTTON_LANGUAGE_sel
};

enum resources_STRING_IDS {
    SID_ABOUT_TEXT = 100,
    SID_BACK,
    SID_TITLE = 102,
    SID_TILT_NAME,
    SID_TILT_LINE,
    SID_C4_NAME,
    SID_C4_LINE,
    SID_TTT_NAME,
    SID_TTT_LINE,
    SID_TURN_P1,
    SID_TURN_P2,
    SID_TURN_COMPUTER,
    SID_TURN_GAME_OVER,
    SID_ONE_PLAYER,
    SID_TWO_PLAYERS,
    SID_START,
    SID_GO,
    SID_ABOUT_TITLE,
    SID_RESULT_P1,
    SID_RESULT_P2,
    SID_RESULT_COMPUTER,
    SID_RESULT_DRAW,
    SID_RESULT_TILT_WIN,
    SID_RESULT_TILT_LOSE,
    SID_RESULT_RED_WINS,
    SID_RESULT_BLUE_WINS,
    SID_RESULT_X_WINS,
    SID_RESULT_O_WINS,
    SID_RESULT_COMPUTER_LINE,
    SID_RESULT_DRAW_LINE,
    SID_RESULT_TILT_WIN_LINE,
    SID_RESULT_TILT_LOSE_LINE,
    SID_CAL_TITLE,
    SID_CAL_UPPER_LEFT,
    SID_CAL_UPPER_RIGHT,
    SID_CAL_LOWER_RIGHT,
    SID_CAL_LOWER_LEFT,
    SID_CAL_CHECK,
    SID_CAL_TOO_CLOSE,
    SID_CAL_BAD_SET,
    SID_CAL_CHECK_MISSED
};

// Fonts of resources.kxr, numbered in the order of its manifest from 32 on.
enum resources_FONT_IDS {
    FID_DEJAVU_SANS_14 = 32,
    FID_BOLD_36,
    FID_BOLD_30,
    FID_BOLD_27,
    FID_BOLD_26,
    FID_BOLD_24,
    FID_BOLD_18,
    FID_BOLD_15,
    FID_BOLD_14,
    FID_BOLD_34,
    FID_SANS_11
};

// Message type of the clicked signal of the child with the given id, usable
// as a case label.
constexpr KEXUSHORT AppClicked(KEXUSHORT Id)
{
    return (KEXUSHORT)(0x8000u + Id * 16u + PSF_CLICKED);
}

// Style words of the application's children.
const KEXULONG APP_STYLE_PLAIN = FRAME_NONE;                              // 0x00000001
const KEXULONG APP_STYLE_OVERLAY = STYLE_TRANSPARENT | FRAME_NONE;        // 0x40000001
// Bitmap and icon buttons: enabled, transparent, part of a group, centred,
// no frame, plus bit 0x100 which buttons do not read.
const KEXULONG APP_STYLE_BUTTON = 0xC0400181;
// Text buttons: enabled, part of a group, centred, frame kind 0.
const KEXULONG APP_STYLE_TEXT_BUTTON = STYLE_ENABLED | BTN_PART | JUSTIFY_CENTER;
// The about text: own copy of the text, word wrap, recessed frame.
const KEXULONG APP_STYLE_TEXT_BOX = STYLE_COPY_TEXT | TB_WORD_WRAP | FRAME_RECESSED;

#endif  // KEX_GUI_FILES_RESOURCES_IDS_H

#include "gui_files/tilt_game.h"

#include "core/kex.h"
#include "core/KexTimerManager.h"
#include "gui_files/app_style.h"
#include "gui_files/resources_ids.h"
#include "gui_files/winner_scr.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexIcon.h"

namespace {

// Range of the ball's left and top edges (screen coordinates).
const KEXINT BALL_LEFT_MIN = 0;
const KEXINT BALL_LEFT_MAX = 336;
const KEXINT BALL_TOP_MIN = 32;
const KEXINT BALL_TOP_MAX = 224;
const KEXINT BALL_SIZE = 48;

// Shadows of the start key's words: black at 45 % over its faces.
const KEXCOLOR START_SHADOW = 0xFF1D6C3C;
const KEXCOLOR START_PRESSED_SHADOW = 0xFF165130;
const KEXCOLOR GO_SHADOW = 0xFF227948;

// The largest whole number whose square is at most n: integers only, so that
// the maze moves alike on every board (the maths libraries of two boards
// differ in the last bits of a square root or a sine).
uint64_t SquareRoot(uint64_t n)
{
    uint64_t Root = 0;
    uint64_t Bit = (uint64_t)1 << 62;
    while (Bit > n) {
        Bit >>= 2;
    }
    while (Bit) {
        if (n >= Root + Bit) {
            n -= Root + Bit;
            Root = (Root >> 1) + Bit;
        } else {
            Root >>= 1;
        }
        Bit >>= 2;
    }
    return Root;
}

// One axis of the ball's step: Module_N * sin(angle) truncated, where the
// angle is atan2 of this axis' value over the root of the other two squares.
// As sin(atan2(a, b)) = a / sqrt(a^2 + b^2) for b >= 0 and the values are
// counts / 256, that is Count * sqrt(Sum) / 2^20 with Sum the sum of the
// three counts' squares: computed exactly, as floor(sqrt(Count^2 * Sum /
// 2^40)). A step beyond any playfield is cut to the largest step.
KEXINT Step(KEXINT Count, uint64_t Sum)
{
    const KEXINT Largest = 32767;
    uint64_t Magnitude = (uint64_t)(Count < 0 ? -(int64_t)Count : Count);
    uint64_t Square = Magnitude * Magnitude;
    uint64_t Root = Sum && Square > ~(uint64_t)0 / Sum ? (uint64_t)Largest
                                                       : SquareRoot((Square * Sum) >> 40);
    KEXINT Size = Root > (uint64_t)Largest ? Largest : (KEXINT)Root;
    return Count < 0 ? -Size : Size;
}

KexIcon* Piece(KexWindow* pField, KEXINT L, KEXINT T, KEXINT l, KEXINT t, KEXINT r, KEXINT b,
               KEXUINT Bitmap, KEXUSHORT Id)
{
    KexIcon* pIcon = new KexIcon(KexRect(L + l, T + t, L + r, T + b), Bitmap, Id,
                                 APP_STYLE_OVERLAY);
    pField->Add(pIcon, TRUE);
    return pIcon;
}

}  // namespace

tilt_game::tilt_game(KEXINT L, KEXINT T)
    : game_screen(KexRect(L, T, L + 479, T + 271), PanelIds{0, 0, INFO_BUTTON, EXIT_BUTTON})
{
    _mem_zero(mPaused, sizeof(mPaused));
    SetWallpaper(BID_BACKGROUND, 0);
    RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);

    pTILT_BOARD = new KexWindow(KexRect(L, T + 32, L + 383, T + 271), APP_STYLE_OVERLAY);
    pTILT_BOARD->SetWallpaper(BID_TILT_BOARD, 0);
    pTILT_BOARD->RemoveStatus(STAT_SIZEABLE | STAT_MOVEABLE);
    pTILT_BOARD->SetId(TILT_BOARD);

    pTILT_BALL = Piece(pTILT_BOARD, L, T, 313, 63, 360, 110, BID_TILT_BALL, TILT_BALL);
    pTILT_GOAL = Piece(pTILT_BOARD, L, T, 32, 58, 93, 119, BID_TILT_GOAL, TILT_GOAL);
    pTILT_TRAP_A = Piece(pTILT_BOARD, L, T, 197, 48, 258, 109, BID_TILT_TRAP, TILT_TRAP_A);
    pTILT_TRAP_B = Piece(pTILT_BOARD, L, T, 151, 201, 212, 262, BID_TILT_TRAP, TILT_TRAP_B);
    pTILT_TRAP_C = Piece(pTILT_BOARD, L, T, 48, 168, 109, 229, BID_TILT_TRAP, TILT_TRAP_C);
    pTILT_TRAP_D = Piece(pTILT_BOARD, L, T, 246, 162, 307, 223, BID_TILT_TRAP, TILT_TRAP_D);
    pTILT_TRAP_E = Piece(pTILT_BOARD, L, T, 125, 112, 186, 173, BID_TILT_TRAP, TILT_TRAP_E);
    Add(pTILT_BOARD, TRUE);

    Add(NewHeading(KexRect(L + 11, T + 1, L + 160, T + 34), BID_GAME_TITLE_TILT, TILT_GAME_TITLE,
                   SID_TILT_NAME, FID_BOLD_24, FID_BOLD_18, 25),
        TRUE);
    caption_button* pStart = new caption_button(KexRect(L + 389, T + 33, L + 464, T + 108),
                                                BID_BUTTON_START, BID_BUTTON_START_sel,
                                                START_BUTTON, APP_STYLE_BUTTON);
    pStart->AddCaption(BID_BUTTON_START,
                       LabelCaption(SID_START, FID_BOLD_14, 0, 38, 65, 0, START_SHADOW, 1), 0);
    pStart->AddCaption(BID_BUTTON_START_sel,
                       LabelCaption(SID_START, FID_BOLD_14, 0, 38, 65, 0, START_PRESSED_SHADOW, 1),
                       4);
    pStart->AddCaption(BID_BUTTON_START_GO,
                       LabelCaption(SID_GO, FID_BOLD_34, FID_BOLD_27, 38, 54, 70, GO_SHADOW, 2), 0);
    pSTART_BUTTON = pStart;
    pSTART_BUTTON->SetBitmap(PBMI_DISABLED, BID_BUTTON_START_1);
    Add(pSTART_BUTTON, TRUE);
    Add(new KexBitmapButton(KexRect(L + 389, T + 114, L + 464, T + 189), BID_BUTTON_INFO,
                            BID_BUTTON_INFO_sel, BID_BUTTON_INFO, INFO_BUTTON,
                            APP_STYLE_BUTTON), TRUE);
    Add(new KexBitmapButton(KexRect(L + 389, T + 193, L + 464, T + 268), BID_BUTTON_EXIT,
                            BID_BUTTON_EXIT_sel, BID_BUTTON_EXIT, EXIT_BUTTON,
                            APP_STYLE_BUTTON), TRUE);

    MoveToFront(pTILT_BALL);  // over goal and traps
}

tilt_game::~tilt_game()
{
}

KexWindow* tilt_game::NewGame(KEXINT)
{
    return new tilt_game(0, 0);
}

void tilt_game::Read_Accel()
{
    SENSOR_DATA Sample = Sensor.Read();
    ACC_Value_X = (float)((float)(Sample.accel_x - ACC_Offset_X) / 256.0);
    ACC_Value_Y = (float)((float)(Sample.accel_y - ACC_Offset_Y) / 256.0);
    ACC_Value_Z = (float)((float)(Sample.accel_z - ACC_Offset_Z) / 256.0);
}

void tilt_game::Move_Ball()
{
    KexRect Pos_Actual = pTILT_BALL->GetReal();
    KexRect Pos_New = Pos_Actual;

    if (ACC_Value_X == 0 || ACC_Value_Y == 0 || ACC_Value_Z == 0) {
        return;
    }

    // The values are whole counts / 256 (Read_Accel): back to the counts.
    KEXINT Cx = (KEXINT)(ACC_Value_X * 256.0f);
    KEXINT Cy = (KEXINT)(ACC_Value_Y * 256.0f);
    KEXINT Cz = (KEXINT)(ACC_Value_Z * 256.0f);
    uint64_t Sum = (uint64_t)((int64_t)Cx * Cx) + (uint64_t)((int64_t)Cy * Cy) +
                   (uint64_t)((int64_t)Cz * Cz);
    KEXINT New_x = Step(Cx, Sum);
    KEXINT New_y = -Step(Cy, Sum);

    KEXINT Left = Pos_New.Left + New_x;
    KEXINT Top = Pos_New.Top + New_y;
    if (Left > BALL_LEFT_MAX) {
        Left = BALL_LEFT_MAX;
    } else if (Left < BALL_LEFT_MIN) {
        Left = BALL_LEFT_MIN;
    }
    if (Top > BALL_TOP_MAX) {
        Top = BALL_TOP_MAX;
    } else if (Top < BALL_TOP_MIN) {
        Top = BALL_TOP_MIN;
    }
    if (Left == Pos_Actual.Left && Top == Pos_Actual.Top) {
        return;
    }
    StopAtFirstHit(Pos_Actual.Left, Pos_Actual.Top, Left, Top);
    Pos_New.Set(Left, Top, Left + BALL_SIZE, Top + BALL_SIZE);
    pTILT_BALL->Resize(Pos_New);
}

KEXBOOL tilt_game::Hits(const KexRect& Ball) const
{
    KexIcon* const Traps[5] = {pTILT_TRAP_A, pTILT_TRAP_B, pTILT_TRAP_C, pTILT_TRAP_D,
                               pTILT_TRAP_E};
    for (KEXINT i = 0; i < 5; i++) {
        if (CentreDistance(Ball, Traps[i]->GetReal()) < TRAP_DISTANCE) {
            return TRUE;
        }
    }
    return CentreDistance(Ball, pTILT_GOAL->GetReal()) < GOAL_DISTANCE;
}

void tilt_game::StopAtFirstHit(KEXINT FromLeft, KEXINT FromTop, KEXINT& Left, KEXINT& Top) const
{
    // A fast ball moves tens of pixels a tick: it is walked along its path in
    // steps of at most PATH_STEP pixels so that it cannot jump over a trap or
    // the goal, and it stops where it first reaches one.
    KEXINT dx = Left - FromLeft;
    KEXINT dy = Top - FromTop;
    KEXINT Span = dx < 0 ? -dx : dx;
    if ((dy < 0 ? -dy : dy) > Span) {
        Span = dy < 0 ? -dy : dy;
    }
    KEXINT Steps = (Span + PATH_STEP - 1) / PATH_STEP;
    for (KEXINT i = 1; i < Steps; i++) {
        KEXINT l = FromLeft + dx * i / Steps;
        KEXINT t = FromTop + dy * i / Steps;
        if (Hits(KexRect(l, t, l + BALL_SIZE, t + BALL_SIZE))) {
            Left = l;
            Top = t;
            return;
        }
    }
}

void tilt_game::Pause()
{
    // Stops the count-down and the game step, keeping what was left of them;
    // an expiry already queued is dropped with them.
    static const KEXUSHORT Ids[2] = {STEP_TIMER, COUNT_TIMER};
    for (KEXINT i = 0; i < 2; i++) {
        mPaused[i].Count = 0;
        for (const KexTimerManager::KexTimer* p = TimerManager()->TimerList(); p; p = p->mpNext) {
            if (p->mpTarget == this && p->TimerId == Ids[i]) {
                mPaused[i].Count = p->Count > 0 ? p->Count : 1;
                mPaused[i].Reset = p->Reset;
            }
        }
        if (mPaused[i].Count) {
            KillTimer(Ids[i]);
            MessageQueue()->Purge(this, PM_TIMER, Ids[i]);
        }
    }
}

void tilt_game::Resume()
{
    static const KEXUSHORT Ids[2] = {STEP_TIMER, COUNT_TIMER};
    for (KEXINT i = 0; i < 2; i++) {
        if (mPaused[i].Count) {
            SetTimer(Ids[i], mPaused[i].Count, mPaused[i].Reset);
            mPaused[i].Count = 0;
        }
    }
}

KEXINT tilt_game::Calculate_Distance(KexIcon* A, KexIcon* B)
{
    return CentreDistance(A->GetReal(), B->GetReal());
}

KEXINT tilt_game::CentreDistance(const KexRect& a, const KexRect& b)
{
    // Twice the differences of the centres, a's to the half pixel, b's
    // truncated to the pixel; the distance truncated, in integers.
    int64_t dx = (int64_t)(a.Left + a.Right) - 2 * ((b.Left + b.Right) / 2);
    int64_t dy = (int64_t)(a.Top + a.Bottom) - 2 * ((b.Top + b.Bottom) / 2);
    return (KEXINT)(SquareRoot((uint64_t)(dx * dx + dy * dy)) / 2);
}

void tilt_game::EndGame(KEXINT Result)
{
    KillTimer(STEP_TIMER);
    KexThing* pParent = Parent();
    RunWinnerScreen(pParent, Result);
    pParent->Add(new tilt_game(0, 0), TRUE);
    Destroy(this);
}

void tilt_game::Check_Traps()
{
    KexIcon* const Traps[5] = {pTILT_TRAP_A, pTILT_TRAP_B, pTILT_TRAP_C, pTILT_TRAP_D,
                               pTILT_TRAP_E};
    for (KEXINT i = 0; i < 5; i++) {
        if (Calculate_Distance(pTILT_BALL, Traps[i]) < TRAP_DISTANCE) {
            EndGame(WINNER_TILT_LOSE);
            return;
        }
    }
}

void tilt_game::Check_Win()
{
    if (Calculate_Distance(pTILT_BALL, pTILT_GOAL) < GOAL_DISTANCE) {
        EndGame(WINNER_TILT_WIN);
    }
}

KEXINT tilt_game::Message(const KexMessage& Mesg)
{
    if (EarlyTap(Mesg)) {
        return 0;
    }
    KEXINT Result = 0;
    if (PanelCommand(Mesg, FALSE, &Result)) {
        return Result;
    }
    switch (Mesg.Type) {
    case PM_TIMER:
        if (Mesg.Param == COUNT_TIMER) {
            KEXUINT Shown = pSTART_BUTTON->GetBitmap(PBMI_DISABLED);
            if (Shown == BID_BUTTON_START_3) {
                pSTART_BUTTON->SetBitmap(PBMI_DISABLED, BID_BUTTON_START_2);
            } else if (Shown == BID_BUTTON_START_2) {
                pSTART_BUTTON->SetBitmap(PBMI_DISABLED, BID_BUTTON_START_1);
            } else if (Shown == BID_BUTTON_START_1) {
                KillTimer(COUNT_TIMER);
                pSTART_BUTTON->SetBitmap(PBMI_DISABLED, BID_BUTTON_START_GO);
                SENSOR_DATA Rest = Sensor.Read();
                ACC_Offset_X = Rest.accel_x;
                ACC_Offset_Y = Rest.accel_y;
                ACC_Offset_Z = Rest.accel_z;
                SetTimer(STEP_TIMER, 2, 1);
            }
            pSTART_BUTTON->Disable();
            return 0;
        }
        if (Mesg.Param == STEP_TIMER) {
            Read_Accel();
            Move_Ball();
            Check_Traps();
            // A maze that has just been replaced by a fresh one checks no more.
            if (Parent()) {
                Check_Win();
            }
            return 0;
        }
        return KexWindow::Message(Mesg);
    case AppClicked(START_BUTTON):
        KillTimer(STEP_TIMER);
        pSTART_BUTTON->SetBitmap(PBMI_DISABLED, BID_BUTTON_START_3);
        pSTART_BUTTON->Disable();
        SetTimer(COUNT_TIMER, 15, 15);
        return 0;
    default:
        return KexWindow::Message(Mesg);
    }
}

// The tilt maze: a ball steered by the accelerometer rolls over a playfield
// past five traps towards a goal, after a 3-2-1-GO count-down.
#ifndef KEX_GUI_FILES_TILT_GAME_H
#define KEX_GUI_FILES_TILT_GAME_H

#include "gui_files/sensor_data.h"
#include "gui_files/game_panel.h"

class KexIcon;
class KexBitmapButton;

class tilt_game : public game_screen {
public:
    enum ChildIds {
        TILT_BOARD = 1,
        TILT_BALL = 2,
        TILT_GOAL = 3,
        TILT_TRAP_A = 4,
        TILT_TRAP_B = 5,
        TILT_TRAP_C = 6,
        TILT_TRAP_D = 7,
        TILT_TRAP_E = 8,
        TILT_GAME_TITLE = 9,
        START_BUTTON = 10,
        INFO_BUTTON = 11,
        EXIT_BUTTON = 12
    };

    // Game step (every tick once running) and count-down step (15 ticks).
    static const KEXUSHORT STEP_TIMER = 14;
    static const KEXUSHORT COUNT_TIMER = 15;
    // A ball closer than these distances (pixels between centres) to a trap
    // or to the goal ends the game.
    static const KEXINT TRAP_DISTANCE = 15;
    static const KEXINT GOAL_DISTANCE = 10;
    // Longest step, in pixels, in which the ball's path is tested.
    static const KEXINT PATH_STEP = 2;

    tilt_game(KEXINT L, KEXINT T);
    ~tilt_game() override;

    KEXINT Message(const KexMessage& Mesg) override;

    void   Read_Accel();
    void   Move_Ball();
    void   Check_Traps();
    void   Check_Win();
    KEXINT Calculate_Distance(KexIcon* A, KexIcon* B);

    KexIcon* Ball() const { return pTILT_BALL; }
    KexBitmapButton* StartButton() const { return pSTART_BUTTON; }

protected:
    KexWindow* NewGame(KEXINT Players) override;
    // The maze stands still while the about screen is open.
    void BeforeInfo() override { Pause(); }
    void AfterInfo() override { Resume(); }

private:
    // Shows the result, then a fresh maze replaces this one.
    void EndGame(KEXINT Result);
    // Distance between the centres of two rectangles (as Calculate_Distance).
    static KEXINT CentreDistance(const KexRect& a, const KexRect& b);
    // TRUE when a ball at Ball is close enough to a trap or the goal to end
    // the game.
    KEXBOOL Hits(const KexRect& Ball) const;
    // Moves (Left, Top) back along the path from (FromLeft, FromTop) to the
    // first point where the ball reaches a trap or the goal.
    void StopAtFirstHit(KEXINT FromLeft, KEXINT FromTop, KEXINT& Left, KEXINT& Top) const;
    // Stops and restarts the count-down and the game step as they were.
    void Pause();
    void Resume();

    struct PausedTimer {
        KEXLONG Count;  // ticks left; 0 when the timer was not running
        KEXLONG Reset;
    };
    PausedTimer mPaused[2];

    KexWindow*       pTILT_BOARD;
    KexIcon*         pTILT_BALL;
    KexIcon*         pTILT_GOAL;
    KexIcon*         pTILT_TRAP_A;
    KexIcon*         pTILT_TRAP_B;
    KexIcon*         pTILT_TRAP_C;
    KexIcon*         pTILT_TRAP_D;
    KexIcon*         pTILT_TRAP_E;
    KexBitmapButton* pSTART_BUTTON;
};

#endif  // KEX_GUI_FILES_TILT_GAME_H

// GameLib: the computer opponents of the two board games.
//
// Plain functions over board arrays owned by the caller; no RTOS, no heap.
// The tic-tac-toe half has no state. The Connect Four half keeps its state in
// the four globals below, so it serves one game at a time from one task.
#ifndef KEX_GAMELIB_GAMELIB_H
#define KEX_GAMELIB_GAMELIB_H

#include "core/KexTypes.h"

// ---------------------------------------------------------------------------
// Tic-tac-toe
//
// Board: 9 cells in row-major order, cell (row, col) is element 3 * row + col.
// Cell values: 0 empty, 1 player 1 (X), -1 player 2 (O, the computer).
// Lines 1..3 are the rows, 4..6 the columns, 7 the diagonal (0, 4, 8) and 8
// the anti-diagonal visited as (6, 4, 2).
// ---------------------------------------------------------------------------

// Number of cells of `line` (1..8) that hold `value`; 0 for any other line.
KEXINT NTimes(const KEXINT* board, KEXUINT line, KEXINT value);

// 1 if X owns a line, else -1 if O owns a line, else 0. X wins when both do.
KEXINT Winner(const KEXINT* board);

// 1 when all nine cells are taken, else 0. Ask Winner first.
KEXINT Tie(const KEXINT* board);

// Writes the computer's (O's) move into *row and *col, both 0..2. On a full
// board no rule applies and both are left as they were, so callers must ask
// only while a cell is free (or preset row and col to a cell of their own).
void BestPosition(const KEXINT* board, KEXINT* row, KEXINT* col);

// The same functions for the screen's KEXINT[3][3] board.
inline KEXINT NTimes(const KEXINT (*board)[3], KEXUINT line, KEXINT value) {
  return NTimes(&board[0][0], line, value);
}
inline KEXINT Winner(const KEXINT (*board)[3]) { return Winner(&board[0][0]); }
inline KEXINT Tie(const KEXINT (*board)[3]) { return Tie(&board[0][0]); }
inline void BestPosition(const KEXINT (*board)[3], KEXINT* row, KEXINT* col) {
  BestPosition(&board[0][0], row, col);
}

// ---------------------------------------------------------------------------
// Connect Four
//
// Board: 49 bytes, 7 rows by 7 columns; row y (0 bottom .. 6 top) and column x
// (0 left .. 6 right) is byte 7 * y + x. Values: 0 empty, 1 player 1 (the
// human), 2 player 2 (the computer). A cell is playable when it is empty and
// either in the bottom row or above a token.
// Column and row numbers in and out of the engine are 1..7. Player arguments
// other than 1 and 2 find nothing: the functions answer 0 and write nothing.
// The mark board is a second 49-byte board of the caller (normally a copy of
// the board); a complete four found on the board is marked there with 3s.
// ---------------------------------------------------------------------------

enum {
  C4_CELLS = 49,     // bytes of a board
  C4_SIDE = 7,       // rows and columns
  C4_COLUMN_FULL = 60  // pos_libres value of a full column
};

// Positional weight of each cell: the number of four-cell lines through it.
// 49 weights and 3 zero bytes.
extern const KEXUBYTE pesos[52];
// Working copy of the weights, lowered during a game; 3 spare bytes.
extern KEXUBYTE pesos_mod[52];
// Per column, the index of its lowest empty cell, or C4_COLUMN_FULL.
// Recomputed by play; element 7 is reserved.
extern KEXUBYTE pos_libres[8];
// The column number most recently found or chosen by play.
extern KEXUBYTE posicion;

// Resets the working weights to pesos; called when a game starts.
void ini_modify();

// 1 when all 49 cells hold tokens, else 0.
KEXUBYTE board_full(const KEXUBYTE* board);

// Cell index 7 * (row - 1) + (column - 1) of row and column 1..7; 255 (no cell)
// when either is 0 or greater than 7.
KEXUBYTE get_index(KEXUBYTE row, KEXUBYTE column);

// `player` if the player has four in a row (first one found: horizontal,
// vertical, up-right, up-left), its cells set to 3 in `mark`; else 0.
KEXUBYTE search_winner(KEXUBYTE player, const KEXUBYTE* board, KEXUBYTE* mark);

// Number 1..7 of the highest row holding any token; 1 for an empty board.
KEXUBYTE fila_mas_alta(const KEXUBYTE* board);

// Threat finders. A threat is a window of four cells in one line with three
// of the player's tokens and one playable gap. On a threat they write the
// gap's column number to *answer and return 3 for player 1, 4 for player 2;
// otherwise they return 0 and leave *answer alone.
KEXUBYTE mira_filas(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board);
// Vertical threats; a complete vertical four met first is marked in `mark`
// and answered with the player's value (1 or 2).
KEXUBYTE mira_columnas(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board,
                       KEXUBYTE* mark);
// Diagonal threats; direction 0 up-right, 1 up-left, anything else 0.
KEXUBYTE mira_diagonal(KEXUBYTE* answer, KEXUBYTE player, KEXUBYTE direction,
                       const KEXUBYTE* board);
// First non-zero of mira_filas, mira_columnas, mira_diagonal 0 and 1.
KEXUBYTE busca_jugada(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board,
                      KEXUBYTE* mark);

// A column number where player 2 can build a strong shape, or 0. The answered
// column's lowest empty cell is always playable.
KEXUBYTE amenaza2(const KEXUBYTE* board);

// The column number (1..7) of the free column whose lowest empty cell (from
// pos_libres) has the greatest working weight; ties go to the left. 0 when
// pos_libres lists no free column.
KEXUBYTE mayor();

// The computer's (player 2's) column number 1..7; the column always has room.
// Answers 0, which is no column, only in positions a game never reaches: a
// full board, or player 2 already owning a vertical four. The caller must
// drop nothing for 0 (get_index gives 255 for column 0). The board is not
// changed; `mark` changes only when a finished game is passed in.
KEXUBYTE play(const KEXUBYTE* board, KEXUBYTE* mark);

#endif  // KEX_GAMELIB_GAMELIB_H

// Tic-tac-toe opponent: counts marks on the eight lines and picks O's move by
// a fixed list of rules (win, block, corner against an L, preferred cells).
#include "gamelib/GameLib.h"

namespace {

const KEXINT kX = 1;
const KEXINT kO = -1;
const KEXINT kLineCount = 8;

// Elements of lines 1..8, in the order each line is visited.
const KEXUBYTE kLines[kLineCount][3] = {
    {0, 1, 2}, {3, 4, 5}, {6, 7, 8},  // rows
    {0, 3, 6}, {1, 4, 7}, {2, 5, 8},  // columns
    {0, 4, 8}, {6, 4, 2},             // diagonal, anti-diagonal
};

// Corners taken against an L of X: X in `first` and `second`, `target` empty.
// A rule with first == second asks for one mark only (the centre).
struct CornerRule {
  KEXUBYTE first;
  KEXUBYTE second;
  KEXUBYTE target;
};
const CornerRule kCornerRules[] = {
    {3, 1, 0}, {3, 7, 6}, {7, 5, 8}, {1, 5, 2}, {4, 4, 0}, {4, 8, 2},
};

// Centre, then edges, then corners.
const KEXUBYTE kPreference[9] = {4, 1, 3, 5, 7, 0, 8, 2, 6};

KEXINT EmptyCellOf(const KEXINT* board, KEXINT line) {
  for (KEXINT k = 0; k < 3; ++k) {
    if (board[kLines[line][k]] == 0) {
      return kLines[line][k];
    }
  }
  return -1;
}

// The empty cell of the first line holding one empty cell and two of `mark`.
KEXINT CompletingCell(const KEXINT* board, const KEXINT* empties,
                      const KEXINT* marks) {
  for (KEXINT line = 0; line < kLineCount; ++line) {
    if (empties[line] == 1 && marks[line] == 2) {
      return EmptyCellOf(board, line);
    }
  }
  return -1;
}

KEXINT CornerCell(const KEXINT* board) {
  for (const CornerRule& rule : kCornerRules) {
    if (board[rule.first] == kX && board[rule.second] == kX &&
        board[rule.target] == 0) {
      return rule.target;
    }
  }
  return -1;
}

KEXINT PreferredCell(const KEXINT* board) {
  for (KEXUBYTE cell : kPreference) {
    if (board[cell] == 0) {
      return cell;
    }
  }
  return -1;
}

}  // namespace

KEXINT NTimes(const KEXINT* board, KEXUINT line, KEXINT value) {
  if (line < 1 || line > static_cast<KEXUINT>(kLineCount)) {
    return 0;
  }
  KEXINT count = 0;
  for (KEXINT k = 0; k < 3; ++k) {
    if (board[kLines[line - 1][k]] == value) {
      ++count;
    }
  }
  return count;
}

KEXINT Winner(const KEXINT* board) {
  KEXINT os[kLineCount];
  KEXINT xs[kLineCount];
  for (KEXINT line = 0; line < kLineCount; ++line) {
    os[line] = NTimes(board, line + 1, kO);
  }
  for (KEXINT line = 0; line < kLineCount; ++line) {
    xs[line] = NTimes(board, line + 1, kX);
  }
  KEXINT result = 0;
  for (KEXINT line = 0; line < kLineCount; ++line) {
    if (os[line] == 3) {
      result = kO;
    }
  }
  for (KEXINT line = 0; line < kLineCount; ++line) {
    if (xs[line] == 3) {
      result = kX;
    }
  }
  return result;
}

KEXINT Tie(const KEXINT* board) {
  KEXINT taken = 0;
  for (KEXINT cell = 0; cell < 9; ++cell) {
    if (board[cell] != 0) {
      ++taken;
    }
  }
  return taken == 9 ? 1 : 0;
}

void BestPosition(const KEXINT* board, KEXINT* row, KEXINT* col) {
  KEXINT empties[kLineCount];
  KEXINT xs[kLineCount];
  KEXINT os[kLineCount];
  for (KEXINT line = 0; line < kLineCount; ++line) {
    empties[line] = NTimes(board, line + 1, 0);
    xs[line] = NTimes(board, line + 1, kX);
    os[line] = NTimes(board, line + 1, kO);
  }

  KEXINT cell = CompletingCell(board, empties, os);  // win
  if (cell < 0) {
    cell = CompletingCell(board, empties, xs);  // block
  }
  if (cell < 0) {
    cell = CornerCell(board);
  }
  if (cell < 0) {
    cell = PreferredCell(board);
  }
  if (cell >= 0) {
    *row = cell / 3;
    *col = cell % 3;
  }
}

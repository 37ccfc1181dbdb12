// Connect Four opponent: a rule engine, not a search. It blocks the human's
// threats first, then completes its own, then builds strong shapes, and
// otherwise takes the free cell of greatest working weight while keeping
// away from cells directly beneath its own winning gaps.
#include "gamelib/GameLib.h"

const KEXUBYTE pesos[52] = {
    3, 4, 5,  7,  5,  4, 3,  // row 0 (bottom)
    4, 6, 8,  10, 8,  6, 4,  // row 1
    5, 8, 11, 13, 11, 8, 5,  // row 2
    7, 10, 13, 16, 13, 10, 7,  // row 3
    5, 8, 11, 13, 11, 8, 5,  // row 4
    4, 6, 8,  10, 8,  6, 4,  // row 5
    3, 4, 5,  7,  5,  4, 3,  // row 6 (top)
    0, 0, 0,
};
KEXUBYTE pesos_mod[52];
KEXUBYTE pos_libres[8];
KEXUBYTE posicion;

namespace {

const KEXUBYTE kPlayer1 = 1;
const KEXUBYTE kPlayer2 = 2;
const KEXUBYTE kMarked = 3;
const KEXUBYTE kUpRight = 8;  // index step of an up-right diagonal
const KEXUBYTE kUpLeft = 6;   // index step of an up-left diagonal

bool IsPlayer(KEXUBYTE player) {
  return player == kPlayer1 || player == kPlayer2;
}

KEXUBYTE ThreatCode(KEXUBYTE player) { return player == kPlayer1 ? 3 : 4; }

KEXUBYTE ColumnNumber(KEXINT cell) {
  return static_cast<KEXUBYTE>(cell % C4_SIDE + 1);
}

bool Playable(const KEXUBYTE* board, KEXINT cell) {
  return board[cell] == 0 && (cell < C4_SIDE || board[cell - C4_SIDE] != 0);
}

// Four cells from `start` in steps of `step`, all the player's.
bool IsFour(const KEXUBYTE* board, KEXINT start, KEXINT step, KEXUBYTE player) {
  for (KEXINT k = 0; k < 4; ++k) {
    if (board[start + k * step] != player) {
      return false;
    }
  }
  return true;
}

void MarkFour(KEXUBYTE* mark, KEXINT start, KEXINT step) {
  for (KEXINT k = 0; k < 4; ++k) {
    mark[start + k * step] = kMarked;
  }
}

// The window from `start` in steps of `step` holds the player's tokens
// everywhere but at position `gap`, and the gap is playable.
bool IsThreat(const KEXUBYTE* board, KEXINT start, KEXINT step, KEXINT gap,
              KEXUBYTE player) {
  for (KEXINT k = 0; k < 4; ++k) {
    if (k != gap && board[start + k * step] != player) {
      return false;
    }
  }
  return Playable(board, start + gap * step);
}

// Cell conditions of the shapes player 2 looks for:
//   'P' playable, 'T' a token of player 2, 'E' empty,
//   'B' empty with a token of player 2 directly below.
bool CellMatches(const KEXUBYTE* board, KEXINT cell, char condition) {
  switch (condition) {
    case 'P':
      return Playable(board, cell);
    case 'T':
      return board[cell] == kPlayer2;
    case 'E':
      return board[cell] == 0;
    default:  // 'B'
      return board[cell] == 0 && cell >= C4_SIDE &&
             board[cell - C4_SIDE] == kPlayer2;
  }
}

// One shape: its cells along a line from each starting cell (rows 0..lastRow
// outer, columns firstColumn towards lastColumn inner) and the cell whose
// column is the answer.
struct Shape {
  const char* cells;
  KEXINT step;
  KEXINT lastRow;
  KEXINT firstColumn;
  KEXINT lastColumn;
  KEXINT answerAt;
};

const Shape kShapes[] = {
    {"PTTP", 1, 6, 0, 3, 3},
    {"PTTP", kUpRight, 3, 0, 3, 3},
    {"PTTP", kUpLeft, 3, 6, 3, 3},
    {"PTPTP", 1, 6, 0, 2, 2},
    {"PTPTP", kUpRight, 2, 0, 2, 2},
    {"PTPTP", kUpLeft, 2, 6, 4, 2},
    {"PETT", 1, 6, 0, 2, 0},
    {"TEBT", kUpRight, 3, 0, 2, 2},
    {"TEBT", kUpLeft, 3, 6, 4, 2},
};

bool ShapeAt(const KEXUBYTE* board, const Shape& shape, KEXINT start) {
  for (KEXINT k = 0; shape.cells[k] != '\0'; ++k) {
    if (!CellMatches(board, start + k * shape.step, shape.cells[k])) {
      return false;
    }
  }
  return true;
}

KEXUBYTE FindShape(const KEXUBYTE* board, const Shape& shape) {
  const KEXINT dx = shape.firstColumn <= shape.lastColumn ? 1 : -1;
  for (KEXINT y = 0; y <= shape.lastRow; ++y) {
    for (KEXINT x = shape.firstColumn;; x += dx) {
      const KEXINT start = C4_SIDE * y + x;
      if (ShapeAt(board, shape, start)) {
        return ColumnNumber(start + shape.answerAt * shape.step);
      }
      if (x == shape.lastColumn) {
        break;
      }
    }
  }
  return 0;
}

bool ColumnFree(KEXINT column) { return pos_libres[column] < C4_CELLS; }

void FindFreeCells(const KEXUBYTE* board) {
  for (KEXINT x = 0; x < C4_SIDE; ++x) {
    pos_libres[x] = C4_COLUMN_FULL;
    for (KEXINT y = 0; y < C4_SIDE; ++y) {
      if (board[C4_SIDE * y + x] == 0) {
        pos_libres[x] = static_cast<KEXUBYTE>(C4_SIDE * y + x);
        break;
      }
    }
  }
}

bool AnyFreeWeight() {
  for (KEXINT x = 0; x < C4_SIDE; ++x) {
    if (ColumnFree(x) && pesos_mod[pos_libres[x]] != 0) {
      return true;
    }
  }
  return false;
}

// Would a human token in `column` (a free column number) open a gap of the
// engine's own threat right above it?
bool OpensOwnGap(KEXUBYTE* board, KEXUBYTE* mark, KEXUBYTE column) {
  const KEXUBYTE cell = pos_libres[column - 1];
  board[cell] = kPlayer1;
  const KEXUBYTE found = busca_jugada(&posicion, kPlayer2, board, mark);
  board[cell] = 0;
  return found == ThreatCode(kPlayer2);
}

// All free weights are 0: the first free column that opens no gap of the
// engine's own, with its weight raised again; else the first free column.
KEXUBYTE Fallback(KEXUBYTE* board, KEXUBYTE* mark) {
  KEXUBYTE firstFree = 0;
  for (KEXINT x = 0; x < C4_SIDE; ++x) {
    if (!ColumnFree(x)) {
      continue;
    }
    const KEXUBYTE column = static_cast<KEXUBYTE>(x + 1);
    if (firstFree == 0) {
      firstFree = column;
    }
    if (!OpensOwnGap(board, mark, column)) {
      if (pesos_mod[pos_libres[x]] < 255) {
        ++pesos_mod[pos_libres[x]];
      }
      return column;
    }
  }
  return firstFree;
}

KEXUBYTE ChooseColumn(KEXUBYTE* board, KEXUBYTE* mark) {
  FindFreeCells(board);
  if (busca_jugada(&posicion, kPlayer1, board, mark) == ThreatCode(kPlayer1)) {
    return posicion;  // block the human first
  }
  const KEXUBYTE own = busca_jugada(&posicion, kPlayer2, board, mark);
  if (own == ThreatCode(kPlayer2)) {
    return posicion;  // complete the engine's four
  }
  if (own != 0) {
    return 0;  // player 2 already owns a vertical four: the game is over
  }

  const KEXUBYTE shape = amenaza2(board);
  KEXUBYTE candidate = shape;
  for (;;) {
    if (!AnyFreeWeight()) {
      return Fallback(board, mark);
    }
    if (candidate == 0) {
      candidate = mayor();
    }
    if (!OpensOwnGap(board, mark, candidate)) {
      return candidate;
    }
    KEXUBYTE& weight = pesos_mod[pos_libres[candidate - 1]];
    if (weight != 0) {
      --weight;
    }
    candidate = mayor();
    if (shape != 0 && candidate == shape) {
      return shape;
    }
  }
}

}  // namespace

void ini_modify() {
  for (KEXINT cell = 0; cell < C4_CELLS; ++cell) {
    pesos_mod[cell] = pesos[cell];
  }
}

KEXUBYTE board_full(const KEXUBYTE* board) {
  for (KEXINT cell = 0; cell < C4_CELLS; ++cell) {
    if (board[cell] == 0) {
      return 0;
    }
  }
  return 1;
}

KEXUBYTE get_index(KEXUBYTE row, KEXUBYTE column) {
  if (row == 0 || row > C4_SIDE || column == 0 || column > C4_SIDE) {
    return 255;
  }
  return static_cast<KEXUBYTE>(C4_SIDE * (row - 1) + (column - 1));
}

KEXUBYTE search_winner(KEXUBYTE player, const KEXUBYTE* board, KEXUBYTE* mark) {
  if (!IsPlayer(player)) {
    return 0;
  }
  struct Direction {
    KEXINT step;
    KEXINT lastRow;
    KEXINT firstColumn;
    KEXINT lastColumn;
    bool columnsOuter;
  };
  static const Direction kDirections[] = {
      {1, 6, 0, 3, false},         // horizontal
      {C4_SIDE, 3, 0, 6, true},    // vertical
      {kUpRight, 3, 0, 3, false},  // up-right
      {kUpLeft, 3, 6, 3, false},   // up-left
  };
  for (const Direction& d : kDirections) {
    const KEXINT dx = d.firstColumn <= d.lastColumn ? 1 : -1;
    const KEXINT columns = (d.lastColumn - d.firstColumn) * dx + 1;
    const KEXINT rows = d.lastRow + 1;
    const KEXINT outerCount = d.columnsOuter ? columns : rows;
    const KEXINT innerCount = d.columnsOuter ? rows : columns;
    for (KEXINT outer = 0; outer < outerCount; ++outer) {
      for (KEXINT inner = 0; inner < innerCount; ++inner) {
        const KEXINT y = d.columnsOuter ? inner : outer;
        const KEXINT x = d.firstColumn + dx * (d.columnsOuter ? outer : inner);
        const KEXINT start = C4_SIDE * y + x;
        if (IsFour(board, start, d.step, player)) {
          MarkFour(mark, start, d.step);
          return player;
        }
      }
    }
  }
  return 0;
}

KEXUBYTE fila_mas_alta(const KEXUBYTE* board) {
  for (KEXINT y = C4_SIDE - 1; y > 0; --y) {
    for (KEXINT x = 0; x < C4_SIDE; ++x) {
      if (board[C4_SIDE * y + x] != 0) {
        return static_cast<KEXUBYTE>(y + 1);
      }
    }
  }
  return 1;
}

KEXUBYTE mira_filas(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board) {
  if (!IsPlayer(player)) {
    return 0;
  }
  static const KEXINT kGapOrder[4] = {0, 1, 3, 2};
  for (KEXINT gap : kGapOrder) {
    for (KEXINT y = 0; y < C4_SIDE; ++y) {
      for (KEXINT x = 0; x <= 3; ++x) {
        if (IsThreat(board, C4_SIDE * y + x, 1, gap, player)) {
          *answer = static_cast<KEXUBYTE>(x + gap + 1);
          return ThreatCode(player);
        }
      }
    }
  }
  return 0;
}

KEXUBYTE mira_columnas(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board,
                       KEXUBYTE* mark) {
  if (!IsPlayer(player)) {
    return 0;
  }
  for (KEXINT x = 0; x < C4_SIDE; ++x) {
    for (KEXINT y = 0; y <= 3; ++y) {
      const KEXINT start = C4_SIDE * y + x;
      if (board[start] != player || board[start + C4_SIDE] != player ||
          board[start + 2 * C4_SIDE] != player) {
        continue;
      }
      const KEXUBYTE top = board[start + 3 * C4_SIDE];
      if (top == player) {
        MarkFour(mark, start, C4_SIDE);
        return player;
      }
      if (top == 0) {
        *answer = static_cast<KEXUBYTE>(x + 1);
        return ThreatCode(player);
      }
    }
  }
  return 0;
}

KEXUBYTE mira_diagonal(KEXUBYTE* answer, KEXUBYTE player, KEXUBYTE direction,
                       const KEXUBYTE* board) {
  if (!IsPlayer(player) || direction > 1) {
    return 0;
  }
  const KEXINT step = direction == 0 ? kUpRight : kUpLeft;
  // Gap at the fourth cell, then the third, the second, the first.
  static const KEXINT kGapOrder[4] = {3, 2, 1, 0};
  for (KEXINT y = 0; y <= 3; ++y) {
    for (KEXINT i = 0; i <= 3; ++i) {
      const KEXINT x = direction == 0 ? i : 6 - i;
      const KEXINT start = C4_SIDE * y + x;
      for (KEXINT gap : kGapOrder) {
        if (IsThreat(board, start, step, gap, player)) {
          *answer = ColumnNumber(start + gap * step);
          return ThreatCode(player);
        }
      }
    }
  }
  return 0;
}

KEXUBYTE busca_jugada(KEXUBYTE* answer, KEXUBYTE player, const KEXUBYTE* board,
                      KEXUBYTE* mark) {
  KEXUBYTE found = mira_filas(answer, player, board);
  if (found == 0) {
    found = mira_columnas(answer, player, board, mark);
  }
  if (found == 0) {
    found = mira_diagonal(answer, player, 0, board);
  }
  if (found == 0) {
    found = mira_diagonal(answer, player, 1, board);
  }
  return found;
}

KEXUBYTE amenaza2(const KEXUBYTE* board) {
  for (const Shape& shape : kShapes) {
    const KEXUBYTE column = FindShape(board, shape);
    if (column != 0) {
      return column;
    }
  }
  return 0;
}

KEXUBYTE mayor() {
  KEXUBYTE best = 0;
  KEXUBYTE column = 0;
  for (KEXINT x = C4_SIDE - 1; x >= 0; --x) {
    if (!ColumnFree(x)) {
      continue;  // full (or not a cell at all)
    }
    if (pesos_mod[pos_libres[x]] >= best) {
      best = pesos_mod[pos_libres[x]];
      column = static_cast<KEXUBYTE>(x + 1);
    }
  }
  return column;
}

KEXUBYTE play(const KEXUBYTE* board, KEXUBYTE* mark) {
  // The engine tries tokens on a copy, so the caller's board never changes.
  KEXUBYTE work[C4_CELLS];
  for (KEXINT cell = 0; cell < C4_CELLS; ++cell) {
    work[cell] = board[cell];
  }
  posicion = ChooseColumn(work, mark);
  return posicion;
}

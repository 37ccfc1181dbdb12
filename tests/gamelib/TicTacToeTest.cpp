// Tic-tac-toe engine: line counts, winner, full board and the rule order of
// the computer's move.
#include <gtest/gtest.h>

#include "gamelib/GameLib.h"
#include "tests/gamelib/GameBoards.h"

namespace {

using kexgames::Ttt;
using kexgames::TttBoard;

// (row, col) of cell k of line 1..8, derived from the board's geometry.
void LineCell(unsigned line, int k, int* row, int* col) {
  if (line <= 3) {
    *row = static_cast<int>(line) - 1;
    *col = k;
  } else if (line <= 6) {
    *row = k;
    *col = static_cast<int>(line) - 4;
  } else if (line == 7) {
    *row = k;
    *col = k;
  } else {
    *row = 2 - k;
    *col = k;
  }
}

TEST(TicTacToe, NTimesCountsEachLineAndIgnoresOtherLineNumbers) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 50; ++round) {
    TttBoard board{};
    for (KEXINT& cell : board) {
      // Each cell gets -1, 0 or 1, so the counts also cover empty cells, with value 0.
      cell = static_cast<KEXINT>(rng() % 3) - 1;
    }
    for (KEXINT value = -1; value <= 1; ++value) {
      for (unsigned line = 1; line <= 8; ++line) {
        int expected = 0;
        for (int k = 0; k < 3; ++k) {
          int row, col;
          LineCell(line, k, &row, &col);
          expected += board[3 * row + col] == value ? 1 : 0;
        }
        // The expected count comes from LineCell's geometry, not from the engine, so a wrong line
        // table in NTimes shows up here.
        EXPECT_EQ(NTimes(board.data(), line, value), expected) << "line " << line;
      }
      // Numbers outside 1..8, including the largest unsigned value, must count nothing for every
      // value, even 0, where a real line could count empty cells.
      for (unsigned line : {0u, 9u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(NTimes(board.data(), line, value), 0) << "line " << line;
      }
    }
  }
}

TEST(TicTacToe, WinnerFindsEveryLineForBothSidesAndXWinsWhenBothOwnOne) {
  for (unsigned line = 1; line <= 8; ++line) {
    for (KEXINT side : {1, -1}) {
      TttBoard board{};
      for (int k = 0; k < 3; ++k) {
        int row, col;
        LineCell(line, k, &row, &col);
        // Only the three cells of the line are set, so the winner can come from nowhere but that
        // line.
        board[3 * row + col] = side;
      }
      EXPECT_EQ(Winner(board.data()), side) << "line " << line;
    }
  }
  // When both sides own a line, the expected winner is X (1), whichever row comes first.
  const struct {
    const char* board;
    KEXINT winner;
  } cases[] = {
      {"... ... ...", 0},
      {"XOX XOO OXX", 0},   // full, nobody owns a line
      {"XXX OOO ...", 1},   // both own a line
      {"OOO XXX ...", 1},
      {"O.X .X. X.O", 1},   // anti-diagonal, elements 6, 4, 2
      {"XX. OOO X..", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Winner(Ttt(c.board).data()), c.winner) << c.board;
  }
}

// Tie only reports a full board: a winning line on a full board still gives 1, and a single empty
// cell gives 0.
TEST(TicTacToe, TieIsAFullBoardWhetherOrNotSomeoneWon) {
  const struct {
    const char* board;
    KEXINT tie;
  } cases[] = {
      {"XOX XOO OXX", 1},
      {"XXX OOX XOO", 1},  // full with a winning line
      {"XOX XOO OX.", 0},
      {"... ... ...", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tie(Ttt(c.board).data()), c.tie) << c.board;
  }
}

TEST(TicTacToe, BestPositionFollowsTheRuleOrder) {
  const struct {
    const char* board;
    KEXINT row, col;
    const char* why;
  } cases[] = {
      {"... ... ...", 1, 1, "empty board: centre"},
      {"... .X. ...", 0, 0, "X in the centre: corner (0,0)"},
      {"X.. ... ...", 1, 1, "X in a corner: centre"},
      {"X.. XO. .OX", 0, 1, "win on line 5 before blocking line 4"},
      {"X.. X.O .XO", 0, 2, "win on line 6 before blocking lower line 4"},
      {"... XOO XX.", 2, 2, "two blocks: line 3 before line 4"},
      {"OXX .O. X..", 2, 2, "win on the diagonal"},
      {".X. XO. ...", 0, 0, "X at 1 and 3: corner 0"},
      {"... XO. .X.", 2, 0, "X at 3 and 7: corner 6"},
      {"... .OX .X.", 2, 2, "X at 7 and 5: corner 8"},
      {".X. .OX ...", 0, 2, "X at 1 and 5: corner 2"},
      {"O.. .X. ..X", 0, 2, "X at 4 and 8, corner 0 taken: corner 2"},
      {".X. XOX .O.", 0, 0, "L at 1, 3 before L at 1, 5"},
      {"... .O. ..X", 0, 1, "preference: edge 1 before the corners"},
      {".X. .O. ..X", 1, 0, "preference: edge 3 after edge 1"},
  };
  for (const auto& c : cases) {
    const TttBoard board = Ttt(c.board);
    // Both outputs start at -9, so an answer that is never written fails the comparison.
    KEXINT row = -9, col = -9;
    BestPosition(board.data(), &row, &col);
    EXPECT_EQ(row, c.row) << c.why;
    EXPECT_EQ(col, c.col) << c.why;
    // The board is compared with a fresh parse of the same text, so any write by BestPosition is
    // caught.
    EXPECT_EQ(board, Ttt(c.board)) << c.why;
  }
}

TEST(TicTacToe, BestPositionPrefersCentreThenEdgesThenCorners) {
  // Cells taken by a neutral mark, in the order of preference, so that no
  // other rule applies: each answer is the next preferred cell.
  const int preference[9] = {4, 1, 3, 5, 7, 0, 8, 2, 6};
  TttBoard board{};
  for (int k = 0; k < 9; ++k) {
    KEXINT row = -9, col = -9;
    BestPosition(board.data(), &row, &col);
    EXPECT_EQ(3 * row + col, preference[k]) << "after " << k << " cells";
    // Seven is neither X (1) nor O (-1), so no line can be won or blocked; each pass only removes
    // the preferred cell.
    board[preference[k]] = 7;
  }
}

TEST(TicTacToe, BestPositionOnAFullBoardLeavesRowAndColumnAlone) {
  const TttBoard board = Ttt("XOX XOO OXX");
  // On a full board neither output may be written, so the odd starting values must come back
  // unchanged.
  KEXINT row = -9, col = 42;
  BestPosition(board.data(), &row, &col);
  EXPECT_EQ(row, -9);
  EXPECT_EQ(col, 42);
}

TEST(TicTacToe, TwoDimensionalBoardOverloadsReadTheSameCells) {
  // The screen keeps board[3][3]; its first index is passed through as row.
  KEXINT board[3][3] = {{1, 1, 0}, {-1, -1, 0}, {1, 0, 0}};
  KEXINT row = -9, col = -9;
  BestPosition(board, &row, &col);
  // Winning at element 5 comes before blocking at element 2, so the answer is (1, 2).
  EXPECT_EQ(row, 1);  // win at element 5 before blocking element 2
  EXPECT_EQ(col, 2);
  EXPECT_EQ(NTimes(board, 1, 1), 2);
  EXPECT_EQ(Winner(board), 0);
  EXPECT_EQ(Tie(board), 0);
}

}  // namespace

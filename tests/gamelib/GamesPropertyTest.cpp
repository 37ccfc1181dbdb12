// Complete games against both engines, the human side moving at random from
// a fixed seed: every answer must be a free cell or a column with room, and
// no call may change the boards it is given.
#include <gtest/gtest.h>

#include <cstring>

#include "gamelib/GameLib.h"
#include "tests/gamelib/GameBoards.h"

namespace {

using kexgames::C4Board;
using kexgames::TttBoard;

// O (-1) would complete a line by taking cell: the lines counted here, not
// by the engine.
bool Completes(const TttBoard& board, int cell) {
  static const int kLines[8][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                   {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
  for (const auto& line : kLines) {
    int mine = 0;
    bool through = false;
    for (int c : line) {
      mine += board[c] == -1;
      through |= c == cell;
    }
    if (through && mine == 2) return true;
  }
  return false;
}

TEST(GamesProperty, TicTacToeAnswersAreFreeCellsAndBoardsStayUnchanged) {
  std::mt19937 rng(6);
  int results[3] = {0, 0, 0};  // O won, draw, X won
  int chances = 0;             // boards on which O could win at once
  for (int game = 0; game < 3000; ++game) {
    int asked = 0;
    const int result = kexgames::PlayTicTacToe(rng, [&](const TttBoard& board) {
      const TttBoard before = board;
      KEXINT row = -1, col = -1;
      BestPosition(board.data(), &row, &col);
      ++asked;
      EXPECT_EQ(board, before);
      EXPECT_TRUE(row >= 0 && row <= 2 && col >= 0 && col <= 2)
          << row << "," << col;
      const int answer = row >= 0 && row <= 2 && col >= 0 && col <= 2 ? 3 * row + col : -1;
      // A win in one move is never passed over.
      bool can_win = false;
      for (int cell = 0; cell < 9; ++cell) can_win |= board[cell] == 0 && Completes(board, cell);
      if (can_win) {
        ++chances;
        EXPECT_TRUE(answer >= 0 && Completes(board, answer)) << "game " << game << ": answered " << answer;
      }
      return answer;
    });
    ASSERT_NE(result, 2) << "game " << game << ": answer on a taken cell";
    ++results[result + 1];
    // X needs three moves to win, so O moves at least twice; a draw fills
    // the board, four of its cells O's.
    EXPECT_GE(asked, 2) << "game " << game;
    if (result == 0) {
      EXPECT_EQ(asked, 4) << "game " << game;
    }
  }
  // Random play against the engine reaches every outcome, and gives the
  // engine wins to take.
  EXPECT_GT(results[0], 0);
  EXPECT_GT(results[1], 0);
  EXPECT_GT(results[2], 0);
  EXPECT_GT(chances, 0);
}

TEST(GamesProperty, ConnectFourAnswersArePlayableColumnsAndBoardsStayUnchanged) {
  std::mt19937 rng(64);
  int results[3] = {0, 0, 0};  // draw, red won, blue won
  for (int game = 0; game < 1000; ++game) {
    const int result =
        kexgames::PlayConnectFour(rng, [&](const C4Board& board, C4Board& mark) {
          const C4Board before = board;
          const C4Board markBefore = mark;
          const KEXUBYTE column = play(board.data(), mark.data());
          EXPECT_EQ(board, before);
          EXPECT_EQ(mark, markBefore);
          EXPECT_EQ(posicion, column);
          for (int cell = 0; cell < 49; ++cell) {
            EXPECT_LE(pesos_mod[cell], pesos[cell]) << "cell " << cell;
          }
          return static_cast<int>(column);
        });
    ASSERT_GE(result, 0) << "game " << game << ": answer is no free column";
    ++results[result];
  }
  // The engine blocks and completes fours, so it beats random play.
  EXPECT_GT(results[2], results[1]);
}

}  // namespace

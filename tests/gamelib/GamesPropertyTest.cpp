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

TEST(GamesProperty, TicTacToeAnswersAreFreeCellsAndBoardsStayUnchanged) {
  std::mt19937 rng(6);
  int results[3] = {0, 0, 0};  // O won, draw, X won
  int questions = 0;
  for (int game = 0; game < 3000; ++game) {
    const int result = kexgames::PlayTicTacToe(rng, [&](const TttBoard& board) {
      const TttBoard before = board;
      KEXINT row = -1, col = -1;
      BestPosition(board.data(), &row, &col);
      ++questions;
      EXPECT_EQ(board, before);
      EXPECT_TRUE(row >= 0 && row <= 2 && col >= 0 && col <= 2)
          << row << "," << col;
      return row >= 0 && row <= 2 && col >= 0 && col <= 2 ? 3 * row + col : -1;
    });
    ASSERT_NE(result, 2) << "game " << game << ": answer on a taken cell";
    ++results[result + 1];
  }
  // Random play against the engine reaches every outcome.
  EXPECT_GT(results[0], 0);
  EXPECT_GT(results[1], 0);
  EXPECT_GT(results[2], 0);
  EXPECT_GT(questions, 3000);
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

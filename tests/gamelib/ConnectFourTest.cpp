// Connect Four engine: board helpers, four detection, threat scans in their
// orders, the shapes of player 2, weight choice and the computer's move.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamelib/GameLib.h"
#include "tests/gamelib/GameBoards.h"

namespace {

using kexgames::C4;
using kexgames::C4Board;
using kexgames::Mirror;

// Sentinel preset into each out-parameter before a call, so a test can see that a function left
// its answer unwritten; 99 is neither a column 1..7 nor 0.
const KEXUBYTE kUntouched = 99;

// Resets the engine's globals before each test: weights of a new game,
// free cells of an empty board.
class ConnectFour : public ::testing::Test {
 protected:
  // ini_modify copies the base weights pesos into the per-game pesos_mod (the memcmp at 221 checks
  // this). On an empty board the free cell of column x is index x of the bottom row. posicion is
  // cleared because play stores its chosen column there.
  void SetUp() override {
    ini_modify();
    for (KEXUBYTE x = 0; x < 7; ++x) {
      pos_libres[x] = x;
    }
    posicion = 0;
  }
};

// Number of four-cell lines of the 7 x 7 board through each cell.
std::vector<int> LinesThroughCells() {
  // Cells are indexed 7 * y + x with y = 0 the bottom row, the same layout C4 builds.
  std::vector<int> count(49, 0);
  // The four directions are horizontal, vertical, up-right and up-left. Each line is counted once,
  // from its start cell, and only if its end cell three steps away is on the board. Example:
  // centre cell 24 lies on 4 horizontal, 4 vertical and 4 + 4 diagonal lines, weight 16; corner
  // cell 0 lies on 3.
  const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};  // (dy, dx)
  for (const auto& s : steps) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        const int ey = y + 3 * s[0];
        const int ex = x + 3 * s[1];
        if (ey < 0 || ey > 6 || ex < 0 || ex > 6) {
          continue;
        }
        for (int k = 0; k < 4; ++k) {
          ++count[7 * (y + k * s[0]) + x + k * s[1]];
        }
      }
    }
  }
  return count;
}

TEST_F(ConnectFour, WeightsCountTheLinesThroughEachCellAndIniModifyRestoresThem) {
  const std::vector<int> lines = LinesThroughCells();
  for (int cell = 0; cell < 49; ++cell) {
    EXPECT_EQ(pesos[cell], lines[cell]) << "cell " << cell;
  }
  // Indexes 49..51 lie past the board and must weigh nothing.
  EXPECT_EQ(pesos[49] | pesos[50] | pesos[51], 0);

  // Fills the working weights with junk so the comparison proves ini_modify rewrites all 49 cells.
  std::memset(pesos_mod, 0xAB, 49);
  ini_modify();
  EXPECT_EQ(std::memcmp(pesos_mod, pesos, 49), 0);
}

// Rows and columns are 1-based and map to 7 * (row - 1) + (column - 1), e.g. (2, 3) to 7 + 2 = 9.
// Any coordinate outside 1..7 gives 255.
TEST_F(ConnectFour, GetIndexMapsRowsAndColumnsOneToSeven) {
  const struct {
    KEXUBYTE row, column, index;
  } cases[] = {
      {1, 1, 0}, {7, 7, 48}, {1, 7, 6}, {7, 1, 42}, {2, 3, 9},
      {0, 3, 255}, {8, 1, 255}, {3, 0, 255}, {1, 8, 255}, {255, 255, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_index(c.row, c.column), c.index)
        << int(c.row) << "," << int(c.column);
  }
}

// fila_mas_alta answers the 1-based number of the highest row holding a token, and 1 for an empty
// board. board_full answers 1 only when every cell is non-zero, so a hole at index 20 below the
// top also counts as not full.
TEST_F(ConnectFour, BoardFullAndHighestRow) {
  C4Board board{};
  EXPECT_EQ(board_full(board.data()), 0);
  EXPECT_EQ(fila_mas_alta(board.data()), 1);
  board[3] = 1;
  EXPECT_EQ(fila_mas_alta(board.data()), 1);
  board = C4("..2.... ..1.... ..2.... ..1.... 1.1...2");
  EXPECT_EQ(fila_mas_alta(board.data()), 5);
  board.fill(2);
  EXPECT_EQ(board_full(board.data()), 1);
  EXPECT_EQ(fila_mas_alta(board.data()), 7);
  board[48] = 0;
  EXPECT_EQ(board_full(board.data()), 0);
  board[48] = 1;
  board[20] = 0;
  EXPECT_EQ(board_full(board.data()), 0);
}

// search_winner writes 3 into mark on the cells of the first four it finds. It leaves board
// untouched and answers the player, or 0. Horizontals are scanned before columns.
TEST_F(ConnectFour, SearchWinnerMarksExactlyTheFirstFourFound) {
  const struct {
    KEXUBYTE player;
    const char* board;
    KEXUBYTE result;
    std::vector<int> four;
  } cases[] = {
      {1, "...1111", 1, {3, 4, 5, 6}},
      {2, "......2 ......2 ......2 ......2 ......1 ......1 ......1", 2,
       {27, 34, 41, 48}},
      {1, "...1... ..12... .122... 1222...", 1, {0, 8, 16, 24}},
      {2, "...2... ...12.. ...112. ...1112", 2, {6, 12, 18, 24}},
      // A vertical and a horizontal four: horizontals are scanned first.
      {1, "1111... 1222... 1222... 1222...", 1, {21, 22, 23, 24}},
      // Two vertical fours: columns are scanned left to right, each upwards.
      {1, "1...... 1...... 11..... 11..... 21..... 21.....", 1,
       {14, 21, 28, 35}},
      {2, "...1... ..12... .122... 1222...", 0, {}},
      {0, ".......", 0, {}},  // empty cells are nobody's four
  };
  for (const auto& c : cases) {
    // Pictures list the top row first. "...1111" is therefore the bottom row, cells 3..6.
    const C4Board board = C4(c.board);
    C4Board mark = board;
    EXPECT_EQ(search_winner(c.player, board.data(), mark.data()), c.result)
        << c.board;
    C4Board expected = board;
    for (int cell : c.four) {
      expected[cell] = 3;
    }
    EXPECT_EQ(mark, expected) << c.board;
    EXPECT_EQ(board, C4(c.board)) << c.board;
  }
}

// mira_filas looks for three of a player's tokens in a horizontal window of four with a playable
// gap, one whose cell below is filled. It answers 3 for player 1 and 4 for player 2, and writes
// the gap's column. The pass over gap positions comes before the row. In "2...111 1.11222", row
// 1's first-cell gap (column 4) wins over row 0's second-cell gap.
TEST_F(ConnectFour, MiraFilasTakesGapPassesFirstSecondFourthThird) {
  const struct {
    KEXUBYTE player;
    const char* board;
    KEXUBYTE result, answer;
    const char* why;
  } cases[] = {
      {1, "111....", 3, 4, "gap after three"},
      {1, ".111...", 3, 1, "gap at a window's first cell before its fourth"},
      {2, "222....", 4, 4, "player 2 answers 4"},
      {1, "2...111 1.11222", 3, 4,
       "first-cell gap in row 1 before second-cell gap in row 0"},
      {1, "...111. 11.1222", 3, 7,
       "fourth-cell gap in row 1 before third-cell gap in row 0"},
      {1, "1.11... 2.22...", 0, kUntouched, "gap above an empty cell"},
      {1, "1.11...", 3, 2, "the same shape one row lower"},
      {2, "111....", 0, kUntouched, "the other player's three"},
      {0, ".......", 0, kUntouched, "not a player"},
  };
  for (const auto& c : cases) {
    const C4Board board = C4(c.board);
    KEXUBYTE answer = kUntouched;
    EXPECT_EQ(mira_filas(&answer, c.player, board.data()), c.result) << c.why;
    EXPECT_EQ(answer, c.answer) << c.why;
  }
}

// mira_columnas takes columns left to right and stops at the first three with an empty cell above.
// If it meets a four of player 2 first, it answers 2, marks the four in mark and leaves answer
// alone. In case 6, column 1's three wins over column 6's four.
TEST_F(ConnectFour, MiraColumnasFindsStackedThreesAndMarksAFourMetFirst) {
  const struct {
    KEXUBYTE player;
    const char* board;
    KEXUBYTE result, answer;
    std::vector<int> four;
  } cases[] = {
      {1, "..1.... ..1.... ..1....", 3, 3, {}},
      {2, ".....2. .....2. .....2.", 4, 6, {}},
      {1, "...1... ...1... ...1... ...2...", 3, 4, {}},
      {1, "...2... ...1... ...1... ...1...", 0, kUntouched, {}},
      {2, ".2..... .2..2.. .2..2.. .2..2..", 2, kUntouched, {1, 8, 15, 22}},
      {2, ".....2. 2....2. 2....2. 2....2.", 4, 1, {}},
      {1, "1...... 1..1... 1..1... 2..1...", 3, 1, {}},  // column before row
      {0, ".......", 0, kUntouched, {}},
  };
  for (const auto& c : cases) {
    const C4Board board = C4(c.board);
    C4Board mark = board;
    KEXUBYTE answer = kUntouched;
    EXPECT_EQ(mira_columnas(&answer, c.player, board.data(), mark.data()),
              c.result)
        << c.board;
    EXPECT_EQ(answer, c.answer) << c.board;
    C4Board expected = board;
    for (int cell : c.four) {
      expected[cell] = 3;
    }
    EXPECT_EQ(mark, expected) << c.board;
  }
}

// The second argument is the player and the third the direction: 0 up-right, 1 up-left. Other
// directions (2, 255) answer 0 and write nothing.
TEST_F(ConnectFour, MiraDiagonalFindsEachGapInBothDirections) {
  // Up-right shapes of player 1; the mirrored board holds the same shape
  // up-left, answered in the mirrored column.
  const struct {
    const char* board;
    KEXUBYTE answer;
    const char* why;
  } cases[] = {
      {"....... ..12... .122... 1222...", 4, "gap at the fourth cell"},
      {"...1... ...2... .122... 1222...", 3, "gap at the third cell"},
      {"...1... ..12... ..22... 1222...", 2, "gap at the second cell"},
      {"...1... ..12... .122... .222...", 1, "gap at the first cell"},
      {"....... ..1.... .122... 1222...", 0, "gap above an empty cell"},
      {"...1... ..12... .122.12 .222122 2221222", 7,
       "lower row before a window further left"},
      {"...1... ..1212. .12122. .21222.", 1,
       "leftmost window of a row first"},
  };
  for (const auto& c : cases) {
    const C4Board board = C4(c.board);
    const C4Board mirrored = Mirror(board);
    // A found shape answers 3 for player 1; 0 means no shape and an untouched answer.
    const KEXUBYTE code = c.answer == 0 ? 0 : 3;
    KEXUBYTE answer = kUntouched;
    EXPECT_EQ(mira_diagonal(&answer, 1, 0, board.data()), code) << c.why;
    EXPECT_EQ(answer, c.answer == 0 ? kUntouched : c.answer) << c.why;
    answer = kUntouched;
    EXPECT_EQ(mira_diagonal(&answer, 1, 1, mirrored.data()), code) << c.why;
    // Mirroring maps 0-based x to 6 - x, so 1-based column c becomes 8 - c. Example: 3 becomes 5,
    // and 4 stays 4.
    EXPECT_EQ(answer, c.answer == 0 ? kUntouched : 8 - c.answer) << c.why;
  }

  const C4Board board = C4("....... ..21... .211... 2111...");
  KEXUBYTE answer = kUntouched;
  EXPECT_EQ(mira_diagonal(&answer, 2, 0, board.data()), 4);
  EXPECT_EQ(answer, 4);
  answer = kUntouched;
  EXPECT_EQ(mira_diagonal(&answer, 2, 2, board.data()), 0);
  EXPECT_EQ(mira_diagonal(&answer, 2, 255, board.data()), 0);
  EXPECT_EQ(answer, kUntouched);
}

// busca_jugada asks rows, then columns, then up-right, then up-left, and returns the first hit.
// Each case below is built so two scans hit and only the earlier one may answer.
TEST_F(ConnectFour, BuscaJugadaAsksRowsColumnsThenBothDiagonals) {
  const struct {
    const char* board;
    KEXUBYTE answer;
    const char* why;
  } cases[] = {
      {"......1 ......1 111...1", 4, "row (4) before column (7)"},
      {"....... ..12..1 .122..1 1222..1", 7, "column (7) before diagonal (4)"},
      {"...1... ..121.. .12221. .22222.", 1, "up-right (1) before up-left (7)"},
  };
  for (const auto& c : cases) {
    const C4Board board = C4(c.board);
    C4Board mark = board;
    KEXUBYTE answer = kUntouched;
    EXPECT_EQ(busca_jugada(&answer, 1, board.data(), mark.data()), 3) << c.why;
    EXPECT_EQ(answer, c.answer) << c.why;
  }
  // Alternating tokens leave no window with three of player 1, so it answers 0 and writes nothing.
  const C4Board board = C4("1.1.1.1");
  C4Board mark = board;
  KEXUBYTE answer = kUntouched;
  EXPECT_EQ(busca_jugada(&answer, 1, board.data(), mark.data()), 0);
  EXPECT_EQ(answer, kUntouched);
}

// amenaza2 tries the shapes numbered 1 to 9 in the why texts, in that order. It returns a column
// 1..7 for the first shape found, or 0 when none matches.
TEST_F(ConnectFour, Amenaza2TriesItsShapesInOrder) {
  const C4Board upRight = C4("..21... .211... .111...");
  const C4Board fiveUpRight = C4("...21.. ...11.. .2111.. .1111..");
  const C4Board split = C4("...2... ...1... ..21... 2.11...");
  const struct {
    C4Board board;
    KEXUBYTE column;
    const char* why;
  } cases[] = {
      {C4(".22...."), 4, "1: horizontal, playable ends"},
      {C4(".22.22."), 4, "1: leftmost window first"},
      {upRight, 4, "2: up-right, playable ends"},
      {Mirror(upRight), 4, "3: up-left, playable ends"},
      {C4(".2.2..."), 3, "4: horizontal, three playable cells"},
      {fiveUpRight, 3, "5: up-right, three playable cells"},
      {Mirror(fiveUpRight), 5, "6: up-left, three playable cells"},
      {C4("..221.."), 1, "7: pair with two empty cells on its left"},
      {C4("..22... 1.11..."), 1, "7: its second cell need not be playable"},
      {split, 3, "8: up-right, split pair over a token of player 2"},
      {C4("...2... ...1... ..11... 2.11..."), 0, "8: split pair over red"},
      {Mirror(split), 5, "9: up-left, split pair over a token of player 2"},
      {C4("..22..."), 5, "1 before 7"},
      {C4("...22.."), 6, "1 before 7"},
      {C4(".111..."), 0, "no tokens of player 2"},
      {C4("2.2.1.2"), 0, "no shape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(amenaza2(c.board.data()), c.column) << c.why;
  }
}

// mayor picks the column whose free cell has the greatest pesos_mod weight, and ties go left.
// Empty-board weights are 3 4 5 7 5 4 3, so it picks column 4. Free indexes of 49 or more count as
// full columns.
TEST_F(ConnectFour, MayorTakesTheGreatestWeightAndTiesGoLeft) {
  const struct {
    KEXUBYTE free[7];
    KEXUBYTE column;
    const char* why;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6}, 4, "empty board: centre"},
      {{0, 1, 2, 60, 4, 5, 6}, 3, "centre full: equal fives, left one"},
      {{21, 1, 2, 3, 4, 5, 27}, 1, "three sevens: leftmost"},
      {{60, 60, 60, 60, 60, 60, 60}, 0, "no free column"},
      {{49, 50, 51, 55, 200, 60, 6}, 7, "indexes beyond the board are full"},
  };
  for (const auto& c : cases) {
    // pos_libres holds the free cell index of each column; values like 60 stand in for full
    // columns.
    std::memcpy(pos_libres, c.free, 7);
    EXPECT_EQ(mayor(), c.column) << c.why;
  }
  std::memcpy(pos_libres, cases[0].free, 7);
  std::memset(pesos_mod, 0, sizeof pesos_mod);
  // With every weight zero, mayor answers column 1.
  EXPECT_EQ(mayor(), 1) << "all weights zero";
}

// In these cases play blocks a three of player 1 before completing its own. It stores its column
// in posicion, leaves both boards unchanged and, here, leaves the weights unchanged.
TEST_F(ConnectFour, PlayBlocksWinsBuildsAndLeavesTheBoardsAlone) {
  const struct {
    const char* board;
    KEXUBYTE column;
    const char* why;
  } cases[] = {
      {".......", 4, "empty board: centre"},
      {"......2 ......2 111...2", 4, "block before own win"},
      {"......2 ......2 11....2", 7, "own win"},
      {"..22...", 5, "shape of player 2 before the heavier column 4"},
      {"212.... 121.... 2112... 1221... 2112...", 4, "heaviest cell"},
  };
  for (const auto& c : cases) {
    // Weights are reset per case because play can lower pesos_mod, and the lowering lasts (see the
    // next test).
    ini_modify();
    const C4Board board = C4(c.board);
    C4Board mark = board;
    EXPECT_EQ(play(board.data(), mark.data()), c.column) << c.why;
    EXPECT_EQ(posicion, c.column) << c.why;
    EXPECT_EQ(board, C4(c.board)) << c.why;
    EXPECT_EQ(mark, board) << c.why;
    EXPECT_EQ(std::memcmp(pesos_mod, pesos, 49), 0) << c.why;
  }
}

TEST_F(ConnectFour, PlayLowersWeightsUnderOwnGapsForTheRestOfTheGame) {
  // Row 4 holds 2 2 2 and a gap above column 4's free cell (index 24,
  // weight 16): a red token there would let red block. The weight drops
  // until column 3's free cell (weight 8) ties and wins to the left.
  const C4Board trap = C4("222.... 121.... 2112... 1221... 2112...");
  // The same board without the threat: column 4 is the heaviest again.
  const C4Board open = C4("212.... 121.... 2112... 1221... 2112...");
  C4Board mark = trap;
  // Cell 24 drops step by step from 16 to 8. That ties column 3's free cell 37 (3 horizontal + 2
  // vertical + 1 + 2 diagonal = 8), and the tie goes left.
  EXPECT_EQ(play(trap.data(), mark.data()), 3);
  for (int cell = 0; cell < 49; ++cell) {
    EXPECT_EQ(pesos_mod[cell], cell == 24 ? 8 : pesos[cell]) << cell;
  }
  EXPECT_EQ(trap, C4("222.... 121.... 2112... 1221... 2112..."));
  EXPECT_EQ(mark, trap);

  mark = open;
  // pesos_mod keeps the lowered weight until the next ini_modify.
  EXPECT_EQ(play(open.data(), mark.data()), 3) << "lowered weight is kept";
  ini_modify();
  EXPECT_EQ(play(open.data(), mark.data()), 4) << "new game, fresh weights";
}

TEST_F(ConnectFour, PlayTakesItsShapeWhenMayorComesBackToIt) {
  // The shape of player 2 answers column 4, whose free cell is under the
  // gap of 2 2 2 in row 4; after one lowering it is still the heaviest.
  const C4Board board = C4("222.... 121.... 2112... 1221.2. 211211.");
  C4Board mark = board;
  ASSERT_EQ(amenaza2(board.data()), 4);
  EXPECT_EQ(play(board.data(), mark.data()), 4);
  // One step down, 16 to 15, still leaves cell 24 the heaviest, so play accepts column 4.
  EXPECT_EQ(pesos_mod[24], 15);
}

TEST_F(ConnectFour, PlayFallsBackWhenNoFreeCellHasWeight) {
  // Zero weights: column 1 would open the gap left of 2 2 2; column 2 is
  // the first that does not, and its cell gets weight 1 back.
  std::memset(pesos_mod, 0, sizeof pesos_mod);
  C4Board board = C4(".222... .121...");
  C4Board mark = board;
  // Column 1's free cell 0 lies under the gap at cell 7. Column 2's free cell is 15 (row 2, x =
  // 1), which gets weight 1 back.
  EXPECT_EQ(play(board.data(), mark.data()), 2);
  for (int cell = 0; cell < 49; ++cell) {
    EXPECT_EQ(pesos_mod[cell], cell == 15 ? 1 : 0) << cell;
  }

  // One free column, and a red token in it opens a gap of 2 2 2: its
  // weight is lowered to 0 step by step, then the fallback answers it.
  ini_modify();
  // Only column 1 is free, at cell 21 (weight 7), under the gap at cell 28 in row 4.
  board = C4(".121212 .212121 .222121 .121212 2121212 1212121 1212121");
  mark = board;
  EXPECT_EQ(play(board.data(), mark.data()), 1);
  EXPECT_EQ(pesos_mod[21], 0);
}

TEST_F(ConnectFour, PlayAnswersNoColumnOnlyForFinishedBoards) {
  // Full board without a four (pairs of rows alternate).
  const C4Board full =
      C4("2121212 1212121 1212121 2121212 2121212 1212121 1212121");
  C4Board mark = full;
  ASSERT_EQ(board_full(full.data()), 1);
  ASSERT_EQ(search_winner(1, full.data(), mark.data()), 0);
  ASSERT_EQ(search_winner(2, full.data(), mark.data()), 0);
  // A full board answers 0 and leaves mark as it was.
  EXPECT_EQ(play(full.data(), mark.data()), 0);
  EXPECT_EQ(mark, full);

  // Player 2 already owns a vertical four: 0, and the four is marked.
  const C4Board won = C4("2...... 2...... 2...... 21.1.1.");
  mark = won;
  // When player 2 already has a four, play answers 0 and marks that four with 3 in mark.
  EXPECT_EQ(play(won.data(), mark.data()), 0);
  C4Board expected = won;
  for (int cell : {0, 7, 14, 21}) {
    expected[cell] = 3;
  }
  EXPECT_EQ(mark, expected);
  EXPECT_EQ(won, C4("2...... 2...... 2...... 21.1.1."));
  // 0 is no column: it maps to no cell.
  for (KEXUBYTE row = 1; row <= 7; ++row) {
    EXPECT_EQ(get_index(row, 0), 255);
  }
}

}  // namespace

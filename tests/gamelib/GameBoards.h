// Boards for the game engine tests and benchmarks: readable board pictures
// and complete games played against the engines with a seeded generator.
#ifndef KEX_TESTS_GAMELIB_GAMEBOARDS_H
#define KEX_TESTS_GAMELIB_GAMEBOARDS_H

#include <array>
#include <random>
#include <string>

#include "gamelib/GameLib.h"

namespace kexgames {

using TttBoard = std::array<KEXINT, 9>;
using C4Board = std::array<KEXUBYTE, 49>;

// "X.O" pictures of a tic-tac-toe board, row 0 first, spaces ignored;
// any other character stands for a foreign non-zero value (7).
inline TttBoard Ttt(const char* picture) {
  TttBoard board{};
  int cell = 0;
  for (const char* p = picture; *p != '\0' && cell < 9; ++p) {
    if (*p == ' ') {
      continue;
    }
    board[cell++] = *p == '.' ? 0 : *p == 'X' ? 1 : *p == 'O' ? -1 : 7;
  }
  return board;
}

// Connect Four pictures: rows of 7 characters separated by spaces, TOP row
// first; only the given bottom rows need to be written. '1' and '2' are
// tokens, '.' is empty.
inline C4Board C4(const char* picture) {
  std::string cells;
  for (const char* p = picture; *p != '\0'; ++p) {
    if (*p != ' ') {
      cells += *p;
    }
  }
  C4Board board{};
  const int rows = static_cast<int>(cells.size()) / 7;
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < 7; ++x) {
      const char c = cells[7 * r + x];
      board[7 * (rows - 1 - r) + x] = c == '1' ? 1 : c == '2' ? 2 : 0;
    }
  }
  return board;
}

// The same board seen in a mirror: column x becomes column 6 - x.
inline C4Board Mirror(const C4Board& board) {
  C4Board out{};
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      out[7 * y + x] = board[7 * y + 6 - x];
    }
  }
  return out;
}

// Lowest empty cell of column x (0..6), or -1 when the column is full.
inline int LowestEmpty(const C4Board& board, int x) {
  for (int y = 0; y < 7; ++y) {
    if (board[7 * y + x] == 0) {
      return 7 * y + x;
    }
  }
  return -1;
}

// One game of tic-tac-toe as the screen plays it in one-player mode: X (1)
// moves on a random empty cell, O (-1) where `ask(board)` says, as a cell
// index. Returns Winner at the end (0 for a draw), or 2 when `ask` answers a
// cell that is not free.
template <typename Ask>
int PlayTicTacToe(std::mt19937& rng, Ask ask) {
  TttBoard board{};
  for (;;) {
    int free[9];
    int count = 0;
    for (int cell = 0; cell < 9; ++cell) {
      if (board[cell] == 0) {
        free[count++] = cell;
      }
    }
    board[free[rng() % static_cast<unsigned>(count)]] = 1;
    if (Winner(board.data()) != 0 || Tie(board.data()) != 0) {
      return Winner(board.data());
    }
    const int cell = ask(board);
    if (cell < 0 || cell > 8 || board[cell] != 0) {
      return 2;
    }
    board[cell] = -1;
    if (Winner(board.data()) != 0) {
      return Winner(board.data());
    }
  }
}

// One game of Connect Four as the screen plays it in one-player mode: the
// human (1) drops into a random free column, the computer (2) into the
// column `ask(board, mark)` answers (1..7). Both boards get every token, as
// the screen's board and its copy do. Returns 0 for a draw, the winner, or
// -1 when `ask` answers no free column.
template <typename Ask>
int PlayConnectFour(std::mt19937& rng, Ask ask) {
  C4Board board{};
  C4Board mark{};
  ini_modify();
  for (;;) {
    int free[7];
    int count = 0;
    for (int x = 0; x < 7; ++x) {
      if (LowestEmpty(board, x) >= 0) {
        free[count++] = x;
      }
    }
    int cell = LowestEmpty(board, free[rng() % static_cast<unsigned>(count)]);
    board[cell] = mark[cell] = 1;
    if (board_full(board.data())) {
      return 0;
    }
    if (search_winner(1, board.data(), mark.data()) == 1) {
      return 1;
    }
    const int column = ask(board, mark);
    if (column < 1 || column > 7 || LowestEmpty(board, column - 1) < 0) {
      return -1;
    }
    cell = LowestEmpty(board, column - 1);
    board[cell] = mark[cell] = 2;
    if (board_full(board.data())) {
      return 0;
    }
    if (search_winner(2, board.data(), mark.data()) == 2) {
      return 2;
    }
  }
}

}  // namespace kexgames

#endif  // KEX_TESTS_GAMELIB_GAMEBOARDS_H

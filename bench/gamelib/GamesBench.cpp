// Time of one engine answer over positions taken from complete games: random
// human moves (fixed seed) against the engines, as in the property tests.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gamelib/GameLib.h"
#include "tests/gamelib/GameBoards.h"

namespace {

using kexgames::C4Board;
using kexgames::TttBoard;

const std::vector<TttBoard>& TttPositions() {
  static const std::vector<TttBoard> positions = [] {
    std::vector<TttBoard> out;
    std::mt19937 rng(6);
    for (int game = 0; game < 500; ++game) {
      kexgames::PlayTicTacToe(rng, [&](const TttBoard& board) {
        out.push_back(board);
        KEXINT row = 0, col = 0;
        BestPosition(board.data(), &row, &col);
        return 3 * row + col;
      });
    }
    return out;
  }();
  return positions;
}

// A position and the working weights the engine had when it was asked.
struct C4Position {
  C4Board board;
  KEXUBYTE weights[52];
};

const std::vector<C4Position>& C4Positions() {
  static const std::vector<C4Position> positions = [] {
    std::vector<C4Position> out;
    std::mt19937 rng(64);
    for (int game = 0; game < 200; ++game) {
      kexgames::PlayConnectFour(rng, [&](const C4Board& board, C4Board& mark) {
        C4Position p;
        p.board = board;
        std::memcpy(p.weights, pesos_mod, sizeof p.weights);
        out.push_back(p);
        return static_cast<int>(play(board.data(), mark.data()));
      });
    }
    return out;
  }();
  return positions;
}

void BM_BestPosition(benchmark::State& state) {
  const std::vector<TttBoard>& positions = TttPositions();
  size_t i = 0;
  for (auto _ : state) {
    KEXINT row = 0, col = 0;
    BestPosition(positions[i].data(), &row, &col);
    benchmark::DoNotOptimize(row);
    benchmark::DoNotOptimize(col);
    i = i + 1 == positions.size() ? 0 : i + 1;
  }
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_BestPosition)->Unit(benchmark::kMicrosecond);

// Each answer starts from the weights of its game (a 52-byte copy, part of
// the measured time), so lowered weights do not pile up across iterations.
void BM_Play(benchmark::State& state) {
  const std::vector<C4Position>& positions = C4Positions();
  size_t i = 0;
  C4Board mark{};
  for (auto _ : state) {
    const C4Position& p = positions[i];
    std::memcpy(pesos_mod, p.weights, sizeof p.weights);
    mark = p.board;
    benchmark::DoNotOptimize(play(p.board.data(), mark.data()));
    i = i + 1 == positions.size() ? 0 : i + 1;
  }
  state.counters["positions"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_Play)->Unit(benchmark::kMicrosecond);

}  // namespace

// The monkey: a seeded stream of random taps, quick clicks, drags, tilts,
// card pulls and waits over whatever program runs, for soak tests
// (kexsim --monkey SEED). With a probe that knows the program's home screen
// it checks, at every return there, that the heap in use is back at its
// value after the first arrival (pools and caches that grow to a high-water
// mark, which the probe reports, start a new comparison when they grow);
// with a probe that knows its controls, that frames keep coming while it
// acts (a minute without one is a frozen program).
#ifndef KEX_BOARD_FRONTEND_MONKEY_H
#define KEX_BOARD_FRONTEND_MONKEY_H

#include <cstdint>
#include <memory>
#include <string>

namespace kexsim {

class Kernel;
struct ProgramProbe;

struct MonkeyReport {
  uint64_t actions = 0;      // taps, drags, tilts, card changes
  uint64_t home_visits = 0;  // returns to the home screen with the heap checked
  size_t home_heap = 0;      // heap in use at the first arrival (since the caches last grew)
  uint64_t cache_growths = 0;  // arrivals at which a pool or cache had grown
  std::string fault;         // what went wrong (the run is stopped with kExitMonkey)
};

// Starts the monkey at virtual time start_ms. The returned handle and the
// report must be kept until the run has ended.
std::shared_ptr<void> StartMonkey(Kernel& k, uint32_t seed, const ProgramProbe* probe,
                                  uint64_t start_ms, MonkeyReport* report);

}  // namespace kexsim

#endif  // KEX_BOARD_FRONTEND_MONKEY_H

// Random splits of an area, as the draw pass meets them: the pieces of a
// partial redraw, for the tests that hold it against the whole drawing.
#ifndef KEX_TESTS_SUPPORT_RANDOMSPLIT_H
#define KEX_TESTS_SUPPORT_RANDOMSPLIT_H

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/KexTypes.h"

namespace kextest {

// Splits R into n pieces (fewer when it is too small) by cutting a random
// piece across, again and again; the pieces tile R, in random order.
inline std::vector<KexRect> RandomSplit(std::mt19937& Rng, const KexRect& R, int n)
{
    std::vector<KexRect> Pieces = {R};
    for (int Tries = 0; (int)Pieces.size() < n && Tries < 4 * n; ++Tries) {
        KexRect& p = Pieces[Rng() % Pieces.size()];
        const bool Across = Rng() % 2 == 0;
        const KEXINT Size = Across ? p.Height() : p.Width();
        if (Size < 2) {
            continue;
        }
        const KEXINT Cut = 1 + (KEXINT)(Rng() % (KEXULONG)(Size - 1));
        KexRect q = p;
        if (Across) {
            p.Bottom = (KEXSHORT)(p.Top + Cut - 1);
            q.Top = (KEXSHORT)(p.Top + Cut);
        } else {
            p.Right = (KEXSHORT)(p.Left + Cut - 1);
            q.Left = (KEXSHORT)(p.Left + Cut);
        }
        Pieces.push_back(q);
    }
    std::shuffle(Pieces.begin(), Pieces.end(), Rng);
    return Pieces;
}

// A number from the environment, or Fallback.
inline unsigned EnvNumber(const char* Name, unsigned Fallback)
{
    const char* v = std::getenv(Name);
    return v && *v ? (unsigned)std::strtoul(v, nullptr, 10) : Fallback;
}

}  // namespace kextest

#endif  // KEX_TESTS_SUPPORT_RANDOMSPLIT_H

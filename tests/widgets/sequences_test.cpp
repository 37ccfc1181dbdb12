// Sequences of uses of the thing tree's public API (fuzz/things): every file
// of the fuzzing corpus (the seeds and the inputs that once found a fault,
// named crash-*) is played again, and so are random sequences
// (KEX_SEQUENCE_SEEDS sets how many, KEX_SEQUENCE_SEED replays one) and
// the file KEX_SEQUENCE_FILE names (a finding of the fuzzer). Each
// must end without a fault: no frame that differs from a full redraw, no
// loop that does not end, and, under the sanitizers, no access to freed
// memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "fuzz/things/KexThingsSequence.h"
#include "tests/resources/CorpusFiles.h"

namespace {

TEST(Sequences, EveryCorpusFilePlaysWithoutAFault)
{
    const std::vector<std::string> Files = restest::CorpusFiles();
    ASSERT_FALSE(Files.empty());
    for (const std::string& Path : Files) {
        const std::vector<uint8_t> Bytes = restest::FileBytes(Path);
        EXPECT_EQ("", kexthings::RunSequence(Bytes.data(), Bytes.size())) << Path;
    }
}

TEST(Sequences, TheFileNamedInTheEnvironmentPlaysWithoutAFault)
{
    const char* pPath = getenv("KEX_SEQUENCE_FILE");
    if (!pPath) {
        GTEST_SKIP() << "KEX_SEQUENCE_FILE names no file";
    }
    const std::vector<uint8_t> Bytes = restest::FileBytes(pPath);
    EXPECT_EQ("", kexthings::RunSequence(Bytes.data(), Bytes.size())) << pPath;
}

TEST(Sequences, RandomSequencesPlayWithoutAFault)
{
    const char* pOne = getenv("KEX_SEQUENCE_SEED");
    const char* pCount = getenv("KEX_SEQUENCE_SEEDS");
    const unsigned First = pOne ? (unsigned)atoi(pOne) : 1;
    const unsigned Count = pOne ? 1 : (pCount ? (unsigned)atoi(pCount) : 12);
    for (unsigned Seed = First; Seed < First + Count; Seed++) {
        std::mt19937 Random(Seed);
        std::vector<uint8_t> Bytes(240);
        for (uint8_t& b : Bytes) b = (uint8_t)Random();
        EXPECT_EQ("", kexthings::RunSequence(Bytes.data(), Bytes.size())) << "KEX_SEQUENCE_SEED=" << Seed;
    }
}

}  // namespace

// The files of the fuzzing corpus (fuzz/resources/corpus), sorted by name,
// with their bytes.
#ifndef KEX_TESTS_RESOURCES_CORPUSFILES_H
#define KEX_TESTS_RESOURCES_CORPUSFILES_H

#include <dirent.h>
#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace restest {

inline std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> Files;
    if (DIR* d = opendir(KEX_FUZZ_CORPUS_DIR)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.') Files.push_back(std::string(KEX_FUZZ_CORPUS_DIR "/") + e->d_name);
        }
        closedir(d);
    }
    std::sort(Files.begin(), Files.end());
    return Files;
}

inline std::vector<uint8_t> FileBytes(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Files named fault-* reproduce faults once found; they need not load.
inline bool IsFaultFile(const std::string& Path)
{
    return Path.find("/fault-") != std::string::npos;
}

}  // namespace restest

#endif  // KEX_TESTS_RESOURCES_CORPUSFILES_H

#include "tests/support/Golden.h"

#include <cstdio>
#include <cstdlib>

#include "board/frontend/png_file.h"

namespace kextest {

bool UpdatingGoldens()
{
    const char* update = std::getenv("KEX_UPDATE_GOLDENS");
    return update && std::string(update) == "1";
}

::testing::AssertionResult MatchesGolden(const std::vector<uint32_t>& pixels, int width, int height,
                                         const std::string& reference)
{
    if (pixels.size() != static_cast<size_t>(width) * height) {
        return ::testing::AssertionFailure() << reference << ": the frame holds " << pixels.size()
                                             << " pixels, not " << width << " x " << height;
    }
    std::string stem = reference;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    const std::string err_path = stem + "_err.png";
    std::string error;
    if (UpdatingGoldens()) {
        std::remove(err_path.c_str());
        if (!kexsim::WritePng(reference, pixels, width, height, &error)) {
            return ::testing::AssertionFailure() << error;
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    if (!kexsim::ReadPng(reference, &want, &w, &h, &error)) {
        kexsim::WritePng(err_path, pixels, width, height, &error);
        return ::testing::AssertionFailure()
               << error << " (KEX_UPDATE_GOLDENS=1 writes it); the frame is in " << err_path;
    }
    if (w != width || h != height) {
        kexsim::WritePng(err_path, pixels, width, height, &error);
        return ::testing::AssertionFailure() << reference << " is " << w << " x " << h << ", the frame "
                                             << width << " x " << height << "; see " << err_path;
    }
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if ((pixels[i] & 0xFFFFFFu) != (want[i] & 0xFFFFFFu)) {
            if (differ++ == 0) first = i;
        }
    }
    if (differ == 0) {
        std::remove(err_path.c_str());
        return ::testing::AssertionSuccess();
    }
    kexsim::WritePng(err_path, pixels, width, height, &error);
    return ::testing::AssertionFailure() << reference << ": " << differ << " pixels differ, the first at ("
                                         << first % width << ", " << first / width << "); see "
                                         << err_path;
}

}  // namespace kextest

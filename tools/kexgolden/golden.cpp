/*
 * Compares a frame of 0xAARRGGBB pixels with a reference PNG through kexsim::ReadPng and WritePng,
 * or, when updating, writes the frame as the new reference. CompareWithGolden first checks that
 * the pixel count equals width x height, then derives the NAME_err.png path from the reference. On
 * every later failure it saves the frame to that path and explains the failure in *message. A
 * match deletes that file. UpdatingGoldens reads the environment so that callers can decide on the
 * update flag themselves.
 */
#include "tools/kexgolden/golden.h"

#include <cstdio>
#include <cstdlib>

#include "board/frontend/png_file.h"

namespace kexgolden {

bool UpdatingGoldens()
{
    // Only the exact value "1" turns updating on; "true", "yes" or an unset variable leave it off.
    const char* update = std::getenv("KEX_UPDATE_GOLDENS");
    return update && std::string(update) == "1";
}

bool CompareWithGolden(const std::vector<uint32_t>& pixels, int width, int height,
                       const std::string& reference, bool update, std::string* message)
{
    if (pixels.size() != static_cast<size_t>(width) * height) {
        *message = reference + ": the frame holds " + std::to_string(pixels.size()) + " pixels, not " +
                   std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    std::string stem = reference;
    // Strips a trailing ".png" so that "shots/menu.png" gives "shots/menu_err.png", while "menu"
    // gives "menu_err.png"; the size > 4 test leaves a bare ".png" as it is.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    const std::string err_path = stem + "_err.png";
    std::string error;
    if (update) {
        // Drops any mismatch picture from an earlier run, so it does not sit beside the freshly
        // written reference.
        std::remove(err_path.c_str());
        if (!kexsim::WritePng(reference, pixels, width, height, &error)) {
            *message = error;
            return false;
        }
        return true;
    }
    std::vector<uint32_t> want;
    int w = 0, h = 0;
    if (!kexsim::ReadPng(reference, &want, &w, &h, &error)) {
        // The frame is saved even when there is no reference to read, so it can be looked at or
        // copied in as the reference.
        kexsim::WritePng(err_path, pixels, width, height, &error);
        *message = error + " (KEX_UPDATE_GOLDENS=1 writes it); the frame is in " + err_path;
        return false;
    }
    if (w != width || h != height) {
        kexsim::WritePng(err_path, pixels, width, height, &error);
        *message = reference + " is " + std::to_string(w) + " x " + std::to_string(h) + ", the frame " +
                   std::to_string(width) + " x " + std::to_string(height) + "; see " + err_path;
        return false;
    }
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The mask keeps only RGB, so 0xFF102030 and 0x00102030 count as equal.
        if ((pixels[i] & 0xFFFFFFu) != (want[i] & 0xFFFFFFu)) {
            // Only the first mismatch records its index; with width 320, index 650 is reported as
            // (10, 2).
            if (differ++ == 0) first = i;
        }
    }
    if (differ == 0) {
        std::remove(err_path.c_str());
        return true;
    }
    kexsim::WritePng(err_path, pixels, width, height, &error);
    *message = reference + ": " + std::to_string(differ) + " pixels differ, the first at (" +
               std::to_string(first % width) + ", " + std::to_string(first / width) + "); see " + err_path;
    return false;
}

}  // namespace kexgolden

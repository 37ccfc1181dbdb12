// What a resource file holds, read by the firmware's own loader: the body of
// kxrdump, also run by the fuzz target over every input it makes.
#ifndef KEX_TOOLS_KXRDUMP_KXRDUMP_H
#define KEX_TOOLS_KXRDUMP_KXRDUMP_H

#include <stdio.h>

#include <functional>
#include <string>

class KexFile;

namespace kxrdump {

struct Options {
    bool Json = false;
    // Folder for the extracted pictures; empty: none are written.
    std::string Extract;
    // Opens an extracted picture's file for writing (null and errno when it
    // cannot); by default the file itself.
    std::function<FILE*(const std::string& Path)> Open;
};

// The largest glyph sheet written: a page whose sheet would be larger (a
// glyph as wide as the strip in every cell) gets a note instead.
const unsigned long long kMaxSheetPixels = 4096ull * 1024;

// Loads File with the firmware's loader and prints what it holds to Out (a
// listing, or JSON), with notes, warnings and errors on Err that name the
// file as Name. Returns the exit status: 0, or 1 when the loader refused the
// file or a picture could not be written. The manager is left torn down.
int Dump(KexFile& File, const std::string& Name, const Options& Opt, FILE* Out, FILE* Err);

}  // namespace kxrdump

#endif  // KEX_TOOLS_KXRDUMP_KXRDUMP_H

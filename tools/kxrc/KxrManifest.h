// Reading a kxrc manifest (JSON) into a resource file model.
#ifndef KEX_TOOLS_KXRC_KXRMANIFEST_H
#define KEX_TOOLS_KXRC_KXRMANIFEST_H

#include "tools/kxrc/KxrFormat.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kxr {

enum class ByteOrder { FromManifest, Little, Big };

struct Manifest {
    ResourceFile File;
    std::vector<std::string> Inputs;    // every file read, for dependency lists
    std::vector<std::string> Warnings;  // what kxrc filled in, one line each
};

// Throws std::runtime_error whose text names the manifest, the entry and
// the fault, e.g. "assets/resources.json: themes[0].images[2] (BID_X): ...".
Manifest ReadManifest(const std::string& Path, ByteOrder Order);

// UTF-8 to 16-bit characters; throws for malformed text, U+0000 and
// characters beyond U+FFFF.
std::u16string Utf8To16(const std::string& Text);

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRMANIFEST_H

// Reading a kxrc manifest (JSON) into a resource file model.
#ifndef KEX_TOOLS_KXRC_KXRMANIFEST_H
#define KEX_TOOLS_KXRC_KXRMANIFEST_H

#include "tools/common/KexImageIo.h"
#include "tools/kxrc/KxrFormat.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace kxr {

enum class ByteOrder { FromManifest, Little, Big };

// The longest side of an image: coordinates on the board are 16-bit signed,
// so no bitmap or surface can be longer.
const uint32_t kMaxImageSide = 32767;
// The most pixels an image may have unless the caller says otherwise: 64 MB
// of 32-bit words, half the board's memory.
const uint64_t kDefaultMaxImagePixels = 16ull * 1024 * 1024;
// The most a caller may allow: the loader takes no block of 2 GB or more.
const uint64_t kMaxImagePixels = 0x7FFFFFFFull / 4;

struct ReadOptions {
    ByteOrder Order = ByteOrder::FromManifest;
    // False: the manifest's ids and names only; no picture is rendered or
    // read and no font is drawn (File then holds no pixels or glyphs).
    bool Pictures = true;
    kexhost::ImageLimits Limits = {kDefaultMaxImagePixels, kMaxImageSide};
    uint32_t SvgTimeoutMs = 30000;  // 0: no limit
    // Folders searched, in order, for an included manifest that is not
    // beside the manifest that includes it (kxrc --include-dir).
    std::vector<std::string> IncludeDirs;
};

// The kinds of ids, each with the prefix of its names in code.
enum class IdKind { Bitmap, Font, Color, String };

// An id the manifest names ("name" of an image, font, colour or string).
struct NamedId {
    IdKind Kind;
    std::string Name;
    uint32_t Id;
    std::string Where;  // the entry, for messages
};

struct Manifest {
    ResourceFile File;
    std::vector<std::string> Inputs;    // every file read, for dependency lists
    std::vector<std::string> Warnings;  // what kxrc filled in, one line each
    std::vector<NamedId> Names;         // in manifest order
};

// Throws std::runtime_error whose text names the manifest, the entry and
// the fault, e.g. "assets/resources.json: themes[0].images[2] (BID_X): ...".
//
// A manifest may include others ("include": a list of manifest files, each
// beside it or in one of Options.IncludeDirs): their themes come first in
// the themes of the same place (their fonts take the first font ids), and
// an image or colour of the including manifest replaces one of theirs with
// the same id. An included manifest gives themes (and includes) only.
Manifest ReadManifest(const std::string& Path, const ReadOptions& Options);
Manifest ReadManifest(const std::string& Path, ByteOrder Order);

// UTF-8 to 16-bit characters; throws for malformed text, U+0000 and
// characters beyond U+FFFF.
std::u16string Utf8To16(const std::string& Text);

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRMANIFEST_H

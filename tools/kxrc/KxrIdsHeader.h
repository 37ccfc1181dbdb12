// The ids header: the ids a manifest names, as C++ enums for the code that
// uses the resource file.
#ifndef KEX_TOOLS_KXRC_KXRIDSHEADER_H
#define KEX_TOOLS_KXRC_KXRIDSHEADER_H

#include "tools/kxrc/KxrManifest.h"

#include <string>

namespace kxr {

// The identifier a manifest name gives an id of a kind: every run of
// characters that cannot stand in an identifier becomes one '_', and the
// kind's prefix (BID_, FID_, CID_, SID_) goes in front unless the name
// starts with it. "BID_Null" stays as it is; "about bg" for an image becomes
// "BID_about_bg".
std::string IdentifierFor(IdKind Kind, const std::string& Name);

// The text of the ids header of a manifest: an enum for each kind of id that
// has names (<manifest>_BITMAP_IDS, _FONT_IDS, _COLOR_IDS, _STRING_IDS),
// each name with its id. A name the manifest gives to one of the system's
// own ids (bitmaps below MAX_BIDS, colours below MAX_CIDS) is not declared
// again: the header checks at compile time that the system's name for that
// id is the one given. Only the file names of ManifestPath and HeaderPath
// appear in the text. Throws std::runtime_error naming the entries when one
// identifier would stand for two ids.
std::string IdsHeader(const Manifest& M, const std::string& ManifestPath, const std::string& HeaderPath);

}  // namespace kxr

#endif  // KEX_TOOLS_KXRC_KXRIDSHEADER_H

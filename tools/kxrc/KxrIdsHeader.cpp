// The ids header of a manifest.
#include "tools/kxrc/KxrIdsHeader.h"

#include "resources/KexResourceIds.h"

#include <ctype.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace kxr {

namespace {

// One row per id kind: the prefix identifiers get, the word used in error text, the enum name's
// ending, and the end of the system's own id range.
struct KindInfo {
    IdKind Kind;
    const char* Prefix;
    const char* Word;    // in messages
    const char* Enum;    // the enum's name after the manifest's
    uint32_t SystemEnd;  // ids below it are the system's own
};

// Fonts and strings have SystemEnd 0, so none of their ids count as the system's and all of them
// are declared in the enums.
const KindInfo kKinds[] = {
    {IdKind::Bitmap, "BID_", "bitmap", "BITMAP_IDS", MAX_BIDS},
    {IdKind::Font, "FID_", "font", "FONT_IDS", 0},
    {IdKind::Color, "CID_", "colour", "COLOR_IDS", MAX_CIDS},
    {IdKind::String, "SID_", "string", "STRING_IDS", 0},
};

// An IdKind with no row falls back to the bitmap row.
const KindInfo& Info(IdKind Kind)
{
    for (const KindInfo& k : kKinds) {
        if (k.Kind == Kind) return k;
    }
    return kKinds[0];
}

bool IdentifierChar(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

// Letters, digits and '_' only; each run of anything else one '_'.
std::string CleanIdentifier(const std::string& Name)
{
    std::string Out;
    for (char c : Name) {
        // isalnum may accept bytes of 0x80 and above in some locales, so the second test keeps the
        // output ASCII; a UTF-8 "é", two bytes, becomes one '_'.
        if (IdentifierChar(c) && (unsigned char)c < 0x80) {
            Out.push_back(c);
        } else if (Out.empty() || Out.back() != '_') {
            Out.push_back('_');
        }
    }
    return Out;
}

std::string FileName(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string Stem(const std::string& Path)
{
    const std::string Name = FileName(Path);
    const size_t Dot = Name.find_last_of('.');
    // A dot at position 0 is not taken as an extension, so ".ids" keeps its whole name.
    return Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot);
}

std::string Upper(std::string s)
{
    for (char& c : s) c = char(toupper((unsigned char)c));
    return s;
}

// A C string literal of the text.
std::string Quoted(const std::string& Text)
{
    // Quotes and backslashes get a backslash in front; control characters cannot stand raw in the
    // literal and become '?'.
    std::string Out = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\') {
            Out.push_back('\\');
            Out.push_back(c);
        } else if ((unsigned char)c < 0x20 || c == 0x7F) {
            Out.push_back('?');
        } else {
            Out.push_back(c);
        }
    }
    return Out + "\"";
}

}  // namespace

std::string IdentifierFor(IdKind Kind, const std::string& Name)
{
    const std::string Prefix = Info(Kind).Prefix;
    const std::string Clean = CleanIdentifier(Name);
    // The name must be longer than the prefix to be kept as is, so "BID_" alone gets a second
    // prefix and becomes "BID_BID_".
    if (Clean.compare(0, Prefix.size(), Prefix) == 0 && Clean.size() > Prefix.size()) {
        return Clean;
    }
    // One leading '_' is dropped: " bg" cleans to "_bg" and gives "BID_bg", not "BID__bg".
    return Prefix + (Clean.compare(0, 1, "_") == 0 ? Clean.substr(1) : Clean);
}

std::string IdsHeader(const Manifest& M, const std::string& ManifestPath, const std::string& HeaderPath)
{
    const std::string Manifest = FileName(ManifestPath);
    // A stem that is empty or starts with a digit cannot begin an identifier, so "3d.json" gives
    // the enum prefix "kxr_3d".
    std::string Base = CleanIdentifier(Stem(ManifestPath));
    if (Base.empty() || isdigit((unsigned char)Base[0])) Base = "kxr_" + Base;
    // A header path "out/my-ids.h" gives the guard KEX_IDS_MY_IDS_H.
    const std::string Guard = "KEX_IDS_" + Upper(CleanIdentifier(FileName(HeaderPath)));

    // Each identifier once, with the first entry that gave it.
    struct Entry {
        std::string Identifier;
        uint32_t Id;
        std::string Where;
    };
    std::map<IdKind, std::vector<Entry>> ByKind;
    // The pointers into M.Names stay valid since M is not changed while the header is built.
    std::map<std::string, const NamedId*> Seen;
    for (const NamedId& n : M.Names) {
        const std::string Identifier = IdentifierFor(n.Kind, n.Name);
        auto Found = Seen.find(Identifier);
        // A name repeated with the same id is skipped silently; only a different id is an error,
        // naming both places.
        if (Found != Seen.end()) {
            if (Found->second->Id != n.Id) {
                throw std::runtime_error(ManifestPath + ": " + n.Where + ": the name " + Identifier + " stands for " +
                                         Info(n.Kind).Word + " " + std::to_string(n.Id) + " here and for " +
                                         std::to_string(Found->second->Id) + " at " + Found->second->Where);
            }
            continue;
        }
        Seen[Identifier] = &n;
        ByKind[n.Kind].push_back({Identifier, n.Id, n.Where});
    }

    std::string Out;
    Out += "// The ids that " + Manifest + " names, for the code that uses its resource\n";
    Out += "// file. Written by kxrc --header from the manifest: change the manifest,\n";
    Out += "// not this file.\n";
    Out += "#ifndef " + Guard + "\n#define " + Guard + "\n\n";
    Out += "#include \"resources/KexResourceIds.h\"\n";
    std::string Checks;
    // Walking kKinds rather than ByKind fixes the enum order as bitmaps, fonts, colours, strings;
    // ByKind[k.Kind] makes empty lists for kinds without names, which the Own.empty() test then
    // skips.
    for (const KindInfo& k : kKinds) {
        std::vector<const Entry*> Own;
        for (const Entry& e : ByKind[k.Kind]) {
            // An id below SystemEnd is not declared again; the static_assert fails the build when
            // the system header's identifier does not have that value.
            if (e.Id < k.SystemEnd) {
                Checks += "static_assert(" + e.Identifier + " == " + std::to_string(e.Id) + ",\n              " +
                          Quoted(Manifest + ": " + e.Where + ": the system's " + k.Word + " " +
                                 std::to_string(e.Id) + " is not " + e.Identifier) +
                          ");\n";
            } else {
                Own.push_back(&e);
            }
        }
        if (Own.empty()) {
            continue;
        }
        Out += "\nenum " + Base + "_" + k.Enum + " {\n";
        for (size_t i = 0; i < Own.size(); i++) {
            // Only the last enumerator is written without a trailing comma.
            Out += "    " + Own[i]->Identifier + " = " + std::to_string(Own[i]->Id) +
                   (i + 1 < Own.size() ? ",\n" : "\n");
        }
        Out += "};\n";
    }
    if (!Checks.empty()) {
        Out += "\n// Names the manifest gives to the system's own ids.\n" + Checks;
    }
    Out += "\n#endif  // " + Guard + "\n";
    return Out;
}

}  // namespace kxr

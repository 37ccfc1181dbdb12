// The manifest: top level, themes, images, fonts, colours, palette, strings.
#include "tools/kxrc/KxrManifest.h"

#include "tools/kxrc/KxrFont.h"
#include "tools/kxrc/KxrImage.h"
#include "resources/KexResourceManager.h"

#include <nlohmann/json.hpp>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace kxr {

namespace {

using json = nlohmann::json;

// An error in one entry; the reader adds the manifest's name in front.
struct EntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every entry error goes through here as an EntryError, which ReadFile later prefixes with the
// manifest's path; [[noreturn]] lets callers end on it without a return value.
[[noreturn]] void Fail(const std::string& Where, const std::string& What)
{
    throw EntryError(Where + ": " + What);
}

std::string Folder(const std::string& Path)
{
    size_t Slash = Path.find_last_of('/');
    // "x/y/a.json" gives "x/y", "/a.json" gives "/", and "a.json" gives ".".
    return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash == 0 ? 1 : Slash);
}

std::string Resolve(const std::string& Base, const std::string& Path)
{
    // Absolute paths are kept; any other is taken relative to Base, the folder of the file that
    // names it.
    return !Path.empty() && Path[0] == '/' ? Path : Base + "/" + Path;
}

bool EndsWith(const std::string& s, const std::string& Tail)
{
    // Only s is lowercased, so Tail must be given in lower case; "LOGO.SVG" matches ".svg".
    if (s.size() < Tail.size()) return false;
    std::string End = s.substr(s.size() - Tail.size());
    for (char& c : End) c = char(tolower((unsigned char)c));
    return End == Tail;
}

// Also refuses a non-object, so callers can index the entry safely afterwards; the first unknown
// key fails.
void OnlyKeys(const json& Obj, const std::string& Where, std::initializer_list<const char*> Keys)
{
    if (!Obj.is_object()) {
        Fail(Where, "must be an object");
    }
    std::set<std::string> Allowed(Keys.begin(), Keys.end());
    for (auto it = Obj.begin(); it != Obj.end(); ++it) {
        if (!Allowed.count(it.key())) {
            Fail(Where, "unknown key \"" + it.key() + "\"");
        }
    }
}

uint64_t Unsigned(const json& Obj, const char* Key, const std::string& Where, uint64_t Min,
                  uint64_t Max)
{
    if (!Obj.contains(Key)) {
        Fail(Where, std::string("\"") + Key + "\" is missing");
    }
    const json& v = Obj[Key];
    // Only integers pass, so floats and strings fail; a negative integer is caught here before
    // get<uint64_t> could turn it into a huge value.
    if (!v.is_number_integer() || (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() < 0)) {
        Fail(Where, std::string("\"") + Key + "\" must be a whole number from " +
                        std::to_string(Min) + " to " + std::to_string(Max));
    }
    uint64_t n = v.get<uint64_t>();
    // Both bounds are inclusive.
    if (n < Min || n > Max) {
        Fail(Where, std::string("\"") + Key + "\" is " + std::to_string(n) + "; it must be from " +
                        std::to_string(Min) + " to " + std::to_string(Max));
    }
    return n;
}

std::string Text(const json& Obj, const char* Key, const std::string& Where, const std::string& Default,
                 bool Required = false)
{
    // Required makes a missing key an error; a key that is present but not a string fails even
    // when optional.
    if (!Obj.contains(Key)) {
        if (Required) Fail(Where, std::string("\"") + Key + "\" is missing");
        return Default;
    }
    if (!Obj[Key].is_string()) {
        Fail(Where, std::string("\"") + Key + "\" must be a text");
    }
    return Obj[Key].get<std::string>();
}

bool Flag(const json& Obj, const char* Key, const std::string& Where)
{
    // An absent flag means false.
    if (!Obj.contains(Key)) return false;
    if (!Obj[Key].is_boolean()) Fail(Where, std::string("\"") + Key + "\" must be true or false");
    return Obj[Key].get<bool>();
}

// "#rrggbb" (alpha 255) or "#aarrggbb".
uint32_t ColorValue(const json& v, const std::string& Where)
{
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
            uint32_t n = uint32_t(std::stoul(s.substr(1), nullptr, 16));
            return s.size() == 7 ? (0xFF000000u | n) : n;
        }
    }
    // Anything else, including a non-string, ends here.
    Fail(Where, "a colour is written \"#rrggbb\" or \"#aarrggbb\"");
}

// Refuses a key given twice in one object: JSON keeps only the last of
// them, so the first would vanish without a word.
class DuplicateKeys {
public:
    // Called by the parser for each event; keeps one frame per open object or list, with the keys
    // an object has had so far. It always returns true so nothing parsed is dropped, and only the
    // first duplicate is remembered.
    bool operator()(int, json::parse_event_t Event, json& Parsed)
    {
        switch (Event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // A new frame's Where is the key it stands under, or inside a list that list's own
                // key; a duplicate "images" in {"themes":[{...}]} is reported as being in
                // "themes".
                mFrames.push_back({Event == json::parse_event_t::object_start, Inside(), {}, {}});
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!mFrames.empty()) mFrames.pop_back();
                break;
            case json::parse_event_t::key:
                if (!mFrames.empty() && mFrames.back().IsObject) {
                    Frame& f = mFrames.back();
                    f.LastKey = Parsed.get<std::string>();
                    // insert gives false when this object already had the key.
                    if (!f.Keys.insert(f.LastKey).second && mFault.empty()) {
                        mFault = "the key \"" + f.LastKey + "\" is given twice " +
                                 (f.Where.empty() ? std::string("at the top level") : "in \"" + f.Where + "\"") +
                                 "; JSON keeps only the last";
                    }
                }
                break;
            default:
                break;
        }
        return true;
    }
    const std::string& Fault() const { return mFault; }

private:
    struct Frame {
        bool IsObject;
        std::string Where;    // the key the object or list stands under
        std::string LastKey;  // objects: the key being read
        std::set<std::string> Keys;
    };
    std::string Inside() const
    {
        if (mFrames.empty()) return std::string();
        return mFrames.back().IsObject ? mFrames.back().LastKey : mFrames.back().Where;
    }
    std::vector<Frame> mFrames;
    std::string mFault;
};

// Where names the file in errors; empty for the manifest itself, which the
// reader names in front of every error.
json ParseFile(const std::string& Path, const std::string& Where)
{
    const std::string Prefix = Where.empty() ? std::string() : Where + ": ";
    // errno still holds the cause of the failed open when strerror reads it.
    std::ifstream In(Path);
    if (!In) {
        throw EntryError(Prefix + "cannot open: " + strerror(errno));
    }
    DuplicateKeys Keys;
    json Parsed;
    try {
        // std::ref makes the parser call this Keys object rather than a copy of it, so its Fault
        // is still there after parsing.
        Parsed = json::parse(In, std::ref(Keys));
    } catch (const json::parse_error& e) {
        throw EntryError(Prefix + "not valid JSON: " + e.what());
    }
    // A duplicate key does not stop parsing; it is reported once the whole file has been read.
    if (!Keys.Fault().empty()) {
        throw EntryError(Prefix + Keys.Fault());
    }
    return Parsed;
}

std::string EntryName(const json& Obj, const std::string& Where)
{
    // Appends the entry's "name", when it is a string, to its place, e.g. "themes[0].images[2]
    // (logo)".
    if (Obj.is_object() && Obj.contains("name") && Obj["name"].is_string()) {
        return Where + " (" + Obj["name"].get<std::string>() + ")";
    }
    return Where;
}

kexhost::RgbaImage LoadPicture(const std::string& Path, const json& Obj, const std::string& Where,
                               const ReadOptions& Opt)
{
    // Either of "width" and "height" makes both required, since Unsigned fails on the missing one.
    const bool HasSize = Obj.contains("width") || Obj.contains("height");
    uint32_t W = 0, H = 0;
    if (HasSize) {
        W = uint32_t(Unsigned(Obj, "width", Where, 1, 65535));
        H = uint32_t(Unsigned(Obj, "height", Where, 1, 65535));
    }
    try {
        if (EndsWith(Path, ".svg")) {
            if (!HasSize) Fail(Where, "an SVG source needs \"width\" and \"height\"");
            // The SVG entry's size is checked against the read limits before anything is rendered.
            kexhost::CheckImageSize(Path + " at the entry's size", W, H, Opt.Limits);
            try {
                return kexhost::RenderSvg(Path, W, H, Opt.SvgTimeoutMs);
            } catch (const kexhost::RenderTimeout& e) {
                // The timeout message gets a hint on giving the renderer more time.
                Fail(Where, std::string(e.what()) + " (kxrc --svg-timeout SECONDS gives it longer)");
            }
        }
        kexhost::RgbaImage Img = kexhost::ReadPng(Path, &Opt.Limits);
        // A PNG is never scaled: when the entry gives a size the picture must have exactly that
        // size.
        if (HasSize && (Img.Width != W || Img.Height != H)) {
            Fail(Where, Path + " is " + std::to_string(Img.Width) + "x" + std::to_string(Img.Height) +
                            ", the entry says " + std::to_string(W) + "x" + std::to_string(H));
        }
        return Img;
    } catch (const EntryError&) {
        throw;
    } catch (const std::exception& e) {
        Fail(Where, e.what());
    }
}

// The entry's "name", when it has one, for the ids header.
void NoteName(const json& Obj, IdKind Kind, uint32_t Id, const std::string& Where, Manifest& M)
{
    if (Obj.contains("name")) {
        const std::string Name = Text(Obj, "name", Where, "");
        // An empty name is allowed but recorded nowhere, so it yields no identifier.
        if (!Name.empty()) M.Names.push_back({Kind, Name, Id, Where});
    }
}

Image ReadImage(const json& Obj, const std::string& Base, const std::string& At, Manifest& M,
                const ReadOptions& Read)
{
    const std::string Where = EntryName(Obj, At);
    OnlyKeys(Obj, Where, {"id", "name", "source", "frames", "width", "height", "encoding",
                          "transparency", "transparent_color", "compress"});
    Image Img;
    Img.Id = uint32_t(Unsigned(Obj, "id", Where, 1, 65535));
    Img.Zipped = Flag(Obj, "compress", Where);
    // The name is recorded before any picture is read, so it reaches the ids header even when
    // Read.Pictures is off.
    NoteName(Obj, IdKind::Bitmap, Img.Id, Where, M);

    ImageOptions Opt;
    const std::string Enc = Text(Obj, "encoding", Where, "native");
    if (Enc == "native") Opt.Enc = Encoding::Native;
    else if (Enc == "rle") Opt.Enc = Encoding::Rle;
    else if (Enc == "alpha8") Opt.Enc = Encoding::Alpha8;
    else Fail(Where, "\"encoding\" is \"" + Enc + "\"; use \"native\", \"rle\" or \"alpha8\"");
    const std::string Trans = Text(Obj, "transparency", Where, "opaque");
    if (Trans == "opaque") Opt.Trans = Transparency::Opaque;
    else if (Trans == "color") Opt.Trans = Transparency::Color;
    else if (Trans == "alpha") Opt.Trans = Transparency::Alpha;
    else Fail(Where, "\"transparency\" is \"" + Trans + "\"; use \"opaque\", \"color\" or \"alpha\"");
    // "opaque" may be written for alpha8 since it is the default; any other transparency is
    // refused.
    if (Opt.Enc == Encoding::Alpha8 && Obj.contains("transparency") && Trans != "opaque") {
        Fail(Where, "\"transparency\" does not apply to \"alpha8\" images");
    }
    if (Obj.contains("transparent_color")) {
        if (Opt.Trans != Transparency::Color) {
            Fail(Where, "\"transparent_color\" needs \"transparency\": \"color\"");
        }
        // The key colour's alpha is forced to 255 whatever the text gives.
        Opt.TransColor = 0xFF000000u | ColorValue(Obj["transparent_color"], Where);
    }

    std::vector<std::string> Sources;
    // True when both keys are present or both are missing, so this catches both mistakes.
    if (Obj.contains("source") == Obj.contains("frames")) {
        Fail(Where, "give either \"source\" or \"frames\"");
    }
    if (Obj.contains("source")) {
        Sources.push_back(Text(Obj, "source", Where, ""));
    } else {
        const json& Frames = Obj["frames"];
        if (!Frames.is_array() || Frames.empty() || Frames.size() > 0xFFFF) {
            Fail(Where, "\"frames\" must be a list of 1 to 65535 file names");
        }
        for (const json& f : Frames) {
            if (!f.is_string()) Fail(Where, "\"frames\" must be a list of file names");
            Sources.push_back(f.get<std::string>());
        }
    }
    for (size_t i = 0; i < Sources.size(); i++) {
        const std::string Path = Resolve(Base, Sources[i]);
        // Every source path is recorded even when pictures are not read; the image then has no
        // frames.
        M.Inputs.push_back(Path);
        if (!Read.Pictures) {
            continue;
        }
        // A frame index is added to the place only when there are several frames.
        const std::string FrameWhere = Sources.size() > 1 ? Where + " frame " + std::to_string(i) : Where;
        kexhost::RgbaImage Pic = LoadPicture(Path, Obj, FrameWhere, Read);
        try {
            Img.Frames.push_back(EncodeFrame(Pic, Opt));
        } catch (const std::exception& e) {
            Fail(FrameWhere, e.what());
        }
    }
    return Img;
}

Font ReadFont(const json& Obj, const std::string& Base, const std::string& At, uint32_t FontId, Manifest& M,
              const ReadOptions& Opt)
{
    const std::string Where = EntryName(Obj, At);
    OnlyKeys(Obj, Where, {"name", "source", "pixel_size", "compress", "pages"});
    FontSpec Spec;
    Spec.Name = Text(Obj, "name", Where, "");
    // 39 bytes leave room for the terminator in the 40-byte name field of the font block.
    if (Spec.Name.size() > 39) Fail(Where, "\"name\" is longer than 39 bytes");
    NoteName(Obj, IdKind::Font, FontId, Where, M);
    Spec.Source = Resolve(Base, Text(Obj, "source", Where, "", true));
    // Checked only when pictures are read, so a run without pictures does not need the font file.
    if (Opt.Pictures && access(Spec.Source.c_str(), R_OK) != 0) {
        Fail(Where, Spec.Source + ": not found" +
                        (errno == ENOENT ? std::string() : std::string(" (") + strerror(errno) + ")"));
    }
    Spec.PixelSize = uint32_t(Unsigned(Obj, "pixel_size", Where, 4, 200));
    Spec.Compress = Flag(Obj, "compress", Where);
    M.Inputs.push_back(Spec.Source);
    if (!Obj.contains("pages") || !Obj["pages"].is_array() || Obj["pages"].empty()) {
        Fail(Where, "\"pages\" must be a list of at least one character range");
    }
    const json& Pages = Obj["pages"];
    for (size_t i = 0; i < Pages.size(); i++) {
        const std::string PageWhere = Where + " pages[" + std::to_string(i) + "]";
        OnlyKeys(Pages[i], PageWhere, {"first", "last", "type"});
        PageSpec p;
        p.First = uint32_t(Unsigned(Pages[i], "first", PageWhere, 0, 65535));
        p.Last = uint32_t(Unsigned(Pages[i], "last", PageWhere, 0, 65535));
        if (p.Last < p.First) Fail(PageWhere, "\"last\" is below \"first\"");
        // At most 65534 characters keeps the page's LastChar - FirstChar + 2 offsets within 65535,
        // e.g. first 0 and last 65533.
        if (p.Last - p.First > 65533) Fail(PageWhere, "a page covers at most 65534 characters");
        const std::string Type = Text(Pages[i], "type", PageWhere, "", true);
        if (Type == "mono") p.Type = GlyphType::Mono;
        else if (Type == "outline") p.Type = GlyphType::Outline;
        else if (Type == "aa4") p.Type = GlyphType::Aa4;
        else Fail(PageWhere, "\"type\" is \"" + Type + "\"; use \"mono\", \"outline\" or \"aa4\"");
        for (const PageSpec& q : Spec.Pages) {
            // Inclusive ranges overlap when each starts no later than the other ends: 32–127 and
            // 127–200 share 127 and fail.
            if (p.First <= q.Last && q.First <= p.Last) {
                Fail(PageWhere, "its range overlaps an earlier page");
            }
        }
        // The firmware draws every page of a font at the depth of its first.
        if (!Spec.Pages.empty() && p.Type != Spec.Pages[0].Type) {
            Fail(PageWhere, "its \"type\" is \"" + Type + "\" but pages[0] is \"" +
                                Pages[0]["type"].get<std::string>() +
                                "\"; every page of a font has the same type");
        }
        Spec.Pages.push_back(p);
    }
    if (!Opt.Pictures) {
        // Without pictures the font keeps only its name and has no pages.
        Font Named;
        Named.Name = Spec.Name;
        return Named;
    }
    try {
        return RenderFont(Spec);
    } catch (const std::exception& e) {
        Fail(Where, e.what());
    }
}

// A text missing or empty in a language is filled with language 0's text,
// with a warning: the firmware answers an id without text with nothing.
void ReadStrings(const json& Strings, const std::string& Where, size_t NumLanguages, ResourceFile& F,
                 Manifest& M)
{
    if (!Strings.is_object()) Fail(Where, "the strings must be an object of ids");
    std::map<uint32_t, std::vector<std::u16string>> ById;
    std::map<uint32_t, std::string> KeyOf;  // the key each id was given as
    for (auto it = Strings.begin(); it != Strings.end(); ++it) {
        const std::string IdWhere = Where + " \"" + it.key() + "\"";
        // Digits only and at most six of them, so stoul below cannot overflow; a key like "0105"
        // passes and means 105.
        if (it.key().empty() || it.key().find_first_not_of("0123456789") != std::string::npos ||
            it.key().size() > 6) {
            Fail(IdWhere, "a string id is a number from 100 to 65634");
        }
        const uint32_t Id = uint32_t(std::stoul(it.key()));
        // The range keeps Id - 100 within 0–65534, so the slot count fits the 16 bits of
        // NumStringIds.
        if (Id < 100 || Id > 65634) Fail(IdWhere, "a string id is a number from 100 to 65634");
        const std::string EntryWhere = EntryName(it.value(), IdWhere);
        // JSON sees "105" and "0105" as different keys, so KeyOf is what catches two keys naming
        // one id.
        if (!KeyOf.emplace(Id, it.key()).second) {
            Fail(EntryWhere, "string id " + std::to_string(Id) + " is given twice (as \"" + KeyOf[Id] +
                                 "\" and as \"" + it.key() + "\")");
        }
        OnlyKeys(it.value(), EntryWhere, {"name", "text"});
        NoteName(it.value(), IdKind::String, Id, EntryWhere, M);
        // A missing "text" is read as null and fails the list test below.
        const json& Texts = it.value().contains("text") ? it.value()["text"] : json();
        if (!Texts.is_array()) Fail(EntryWhere, "\"text\" must be a list, one text per language");
        // Fewer texts than languages is allowed; the missing ones are treated as empty below.
        if (Texts.size() > NumLanguages) {
            Fail(EntryWhere, "has " + std::to_string(Texts.size()) + " texts for " +
                                 std::to_string(NumLanguages) + " languages");
        }
        std::vector<std::u16string> Out;
        for (size_t L = 0; L < Texts.size(); L++) {
            // null means no text in that language.
            if (Texts[L].is_null()) {
                Out.emplace_back();
                continue;
            }
            if (!Texts[L].is_string()) Fail(EntryWhere, "texts must be strings or null");
            try {
                Out.push_back(Utf8To16(Texts[L].get<std::string>()));
            } catch (const std::exception& e) {
                Fail(EntryWhere + " language " + std::to_string(L), e.what());
            }
        }
        ById[Id] = Out;
    }
    // The slot count is the highest id minus 99, so ids 100 and 105 give 6 slots, of which 101 to
    // 104 stay empty.
    F.NumStringIds = ById.empty() ? 0 : uint16_t(ById.rbegin()->first - 99);
    for (Language& Lang : F.Languages) {
        // Every language gets all slots, empty at first, before the given texts are placed.
        Lang.Texts.assign(F.NumStringIds, std::u16string());
    }
    for (const auto& Entry : ById) {
        for (size_t L = 0; L < NumLanguages; L++) {
            std::u16string Text = L < Entry.second.size() ? Entry.second[L] : std::u16string();
            // Language 0's text fills a gap only when it is itself non-empty; when it is empty
            // too, the slot stays empty with no warning.
            if (Text.empty() && L > 0 && !Entry.second.empty() && !Entry.second[0].empty()) {
                Text = Entry.second[0];
                M.Warnings.push_back(Where + ": string " + std::to_string(Entry.first) +
                                     " has no text in language " + std::to_string(L) + " (" +
                                     F.Languages[L].Name + "); language 0's text is used");
            }
            F.Languages[L].Texts[Entry.first - 100] = Text;
        }
    }
}

void ReadTheme(const json& Obj, const std::string& Base, const std::string& Where, uint32_t FirstFont,
               Manifest& M, const ReadOptions& Opt)
{
    OnlyKeys(Obj, Where, {"images", "fonts", "colors", "palette"});
    Theme T;
    // A missing list reads as one shared empty array; a present value that is not a list is an
    // error.
    auto List = [&](const char* Key) -> const json& {
        static const json Empty = json::array();
        if (!Obj.contains(Key)) return Empty;
        if (!Obj[Key].is_array()) Fail(Where, std::string("\"") + Key + "\" must be a list");
        return Obj[Key];
    };
    const json& Images = List("images");
    std::set<uint32_t> ImageIds;
    for (size_t i = 0; i < Images.size(); i++) {
        const std::string At = Where + ".images[" + std::to_string(i) + "]";
        T.Images.push_back(ReadImage(Images[i], Base, At, M, Opt));
        // Image ids must be unique within a theme; a picture with several frames lists them in
        // "frames" under one id.
        if (!ImageIds.insert(T.Images.back().Id).second) {
            Fail(EntryName(Images[i], At), "image id " + std::to_string(T.Images.back().Id) +
                                               " is given twice; frames of one id go in \"frames\"");
        }
    }
    const json& Fonts = List("fonts");
    for (size_t i = 0; i < Fonts.size(); i++) {
        // FirstFont counts the fonts this theme already has from included manifests, so with two
        // of them the first own font gets FIRST_RES_FID + 2.
        T.Fonts.push_back(ReadFont(Fonts[i], Base, Where + ".fonts[" + std::to_string(i) + "]",
                                   uint32_t(FIRST_RES_FID + FirstFont + i), M, Opt));
    }
    const json& Colors = List("colors");
    std::set<uint32_t> Seen;
    for (size_t i = 0; i < Colors.size(); i++) {
        const std::string At = EntryName(Colors[i], Where + ".colors[" + std::to_string(i) + "]");
        OnlyKeys(Colors[i], At, {"id", "name", "value"});
        Color c;
        c.Id = uint32_t(Unsigned(Colors[i], "id", At, 1, 65535));
        if (!Seen.insert(c.Id).second) Fail(At, "colour id " + std::to_string(c.Id) + " is given twice");
        NoteName(Colors[i], IdKind::Color, c.Id, At, M);
        if (!Colors[i].contains("value")) Fail(At, "\"value\" is missing");
        c.Value = ColorValue(Colors[i]["value"], At);
        T.Colors.push_back(c);
    }
    if (T.Colors.size() > 0xFFFF) Fail(Where, "more than 65535 colours");
    const json& Palette = List("palette");
    if (Palette.size() > 256) Fail(Where, "a palette has at most 256 colours");
    if (!Palette.empty()) {
        // The palette is always 768 bytes, three per entry for red, green and blue with alpha
        // dropped and unused entries zero; two colours fill bytes 0 to 5 only.
        T.Palette.assign(768, 0);
        for (size_t i = 0; i < Palette.size(); i++) {
            const uint32_t v = ColorValue(Palette[i], Where + ".palette[" + std::to_string(i) + "]");
            T.Palette[i * 3] = uint8_t(v >> 16);
            T.Palette[i * 3 + 1] = uint8_t(v >> 8);
            T.Palette[i * 3 + 2] = uint8_t(v);
        }
    }
    M.File.Themes.push_back(std::move(T));
}

bool Exists(const std::string& Path)
{
    return access(Path.c_str(), F_OK) == 0;
}

// Where an included manifest is: beside the one that includes it, else in
// the first include folder that has it.
std::string FindInclude(const std::string& Name, const std::string& Base, const ReadOptions& Opt,
                        const std::string& Where)
{
    // An absolute name is used as given and must exist.
    if (!Name.empty() && Name[0] == '/') {
        if (!Exists(Name)) Fail(Where, Name + ": not found");
        return Name;
    }
    std::string Looked = Base;
    // The including manifest's folder is tried before any include folder, and those are tried in
    // the order given.
    if (Exists(Resolve(Base, Name))) return Resolve(Base, Name);
    for (const std::string& Dir : Opt.IncludeDirs) {
        if (Exists(Resolve(Dir, Name))) return Resolve(Dir, Name);
        // Looked collects every folder searched, for the error message.
        Looked += ", " + Dir;
    }
    Fail(Where, Name + ": not found (looked in " + Looked + "; kxrc --include-dir DIR adds a folder)");
}

// Puts Own over Below: in each theme Below's entries come first, and an
// image or colour of Own replaces Below's with the same id.
void MergeThemes(std::vector<Theme>& Below, std::vector<Theme>&& Own)
{
    // Below grows with empty themes so each of Own's themes has a partner; themes Below has beyond
    // Own's count stay as they are.
    if (Below.size() < Own.size()) Below.resize(Own.size());
    for (size_t t = 0; t < Own.size(); t++) {
        Theme& B = Below[t];
        Theme& O = Own[t];
        std::set<uint32_t> Ids;
        for (const Image& i : O.Images) Ids.insert(i.Id);
        std::vector<Image> Images;
        // Below's images whose id Own also gives are dropped, the rest keep their order and Own's
        // follow: Below ids 1, 2, 3 and Own ids 2, 4 give 1, 3, 2, 4.
        for (Image& i : B.Images) {
            if (!Ids.count(i.Id)) Images.push_back(std::move(i));
        }
        for (Image& i : O.Images) Images.push_back(std::move(i));
        B.Images = std::move(Images);
        Ids.clear();
        // Colours are replaced by id the same way.
        for (const Color& c : O.Colors) Ids.insert(c.Id);
        std::vector<Color> Colors;
        for (const Color& c : B.Colors) {
            if (!Ids.count(c.Id)) Colors.push_back(c);
        }
        Colors.insert(Colors.end(), O.Colors.begin(), O.Colors.end());
        B.Colors = std::move(Colors);
        // Fonts have no id to match, so Own's fonts are always appended after Below's; a palette
        // in Own replaces Below's whole.
        for (Font& f : O.Fonts) B.Fonts.push_back(std::move(f));
        if (!O.Palette.empty()) B.Palette = std::move(O.Palette);
    }
}

void ReadFile(const std::string& Path, const ReadOptions& Opt, bool Included, std::vector<std::string>& Stack,
              Manifest& M);

// Reads the manifests Root includes, in order, into M.
void ReadIncludes(const json& Root, const std::string& Base, const ReadOptions& Opt,
                  std::vector<std::string>& Stack, Manifest& M)
{
    if (!Root.contains("include")) return;
    const json& List = Root["include"];
    if (!List.is_array()) Fail("include", "must be a list of manifest files");
    for (size_t i = 0; i < List.size(); i++) {
        const std::string At = "include[" + std::to_string(i) + "]";
        if (!List[i].is_string()) Fail(At, "a manifest file name is a text");
        const std::string Path = FindInclude(List[i].get<std::string>(), Base, Opt, At);
        // Real paths are compared so that different spellings of one file are caught; a path
        // realpath cannot resolve is not compared.
        for (const std::string& Open : Stack) {
            char a[PATH_MAX], b[PATH_MAX];
            if (realpath(Open.c_str(), a) && realpath(Path.c_str(), b) && std::string(a) == b) {
                Fail(At, Path + " includes itself (through " + Stack.back() + ")");
            }
        }
        // Each include is read into its own Manifest and only its names, inputs, warnings and
        // themes are taken over; its byte order and strings play no part.
        Manifest Inner;
        try {
            ReadFile(Path, Opt, true, Stack, Inner);
        } catch (const std::runtime_error& e) {
            // The inner message already starts with the inner path; the include's place goes in
            // front and the outer ReadFile adds its own path, giving "main.json: include[0]:
            // base.json: ...".
            throw EntryError(At + ": " + e.what());
        }
        for (NamedId& n : Inner.Names) n.Where = At + " " + n.Where;
        M.Names.insert(M.Names.end(), Inner.Names.begin(), Inner.Names.end());
        M.Inputs.insert(M.Inputs.end(), Inner.Inputs.begin(), Inner.Inputs.end());
        for (const std::string& w : Inner.Warnings) M.Warnings.push_back(At + ": " + w);
        // Includes merge in list order, so a later include's images and colours replace an earlier
        // one's with the same id.
        MergeThemes(M.File.Themes, std::move(Inner.File.Themes));
    }
}

}  // namespace

// Decodes UTF-8 into single 16-bit units; no surrogate pairs are made, so characters above U+FFFF
// are refused.
std::u16string Utf8To16(const std::string& Text)
{
    std::u16string Out;
    size_t i = 0;
    while (i < Text.size()) {
        const uint8_t c = uint8_t(Text[i]);
        uint32_t cp;
        size_t Len;
        if (c < 0x80) { cp = c; Len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; Len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; Len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; Len = 4; }
        else throw std::runtime_error("the text is not valid UTF-8");
        // A sequence cut off by the end of the text fails here.
        if (i + Len > Text.size()) throw std::runtime_error("the text is not valid UTF-8");
        for (size_t k = 1; k < Len; k++) {
            const uint8_t d = uint8_t(Text[i + k]);
            if ((d & 0xC0) != 0x80) throw std::runtime_error("the text is not valid UTF-8");
            // "é" is C3 A9: 0x03 << 6 | 0x29 gives 0xE9.
            cp = cp << 6 | (d & 0x3F);
        }
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin refuses overlong forms, so C0 80 decodes to 0, below the two-byte minimum 0x80, and
        // fails; surrogate code points and values past U+10FFFF fail too.
        if (cp < kMin[Len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            throw std::runtime_error("the text is not valid UTF-8");
        }
        char Hex[16];
        snprintf(Hex, sizeof(Hex), "U+%04X", cp);
        if (cp > 0xFFFF) {
            throw std::runtime_error(std::string("character ") + Hex +
                                     " lies outside the 16-bit range the display uses");
        }
        // WriteStrings refuses U+0000 as well, since zero ends each text in the file.
        if (cp == 0) {
            throw std::runtime_error("the text holds the character U+0000");
        }
        Out.push_back(char16_t(cp));
        i += Len;
    }
    return Out;
}

Manifest ReadManifest(const std::string& Path, ByteOrder Order)
{
    // Only the byte order is set; every other option keeps its default.
    ReadOptions Opt;
    Opt.Order = Order;
    return ReadManifest(Path, Opt);
}

namespace {

void ReadFile(const std::string& Path, const ReadOptions& Opt, bool Included, std::vector<std::string>& Stack,
              Manifest& M)
{
    const ByteOrder Order = Opt.Order;
    try {
        // Recorded before parsing, so each manifest is listed in Inputs ahead of its pictures and
        // fonts.
        M.Inputs.push_back(Path);
        const std::string Base = Folder(Path);
        json Root = ParseFile(Path, "");
        if (Included) {
            // An included manifest may give only themes and includes; the other top-level keys
            // belong to the including one and are refused with a message saying so.
            for (const char* Key : {"byte_order", "user_string", "languages", "strings"}) {
                if (Root.is_object() && Root.contains(Key)) {
                    Fail("top level", std::string("\"") + Key +
                                          "\": an included manifest gives themes (and includes) only; "
                                          "the manifest that includes it says this");
                }
            }
            OnlyKeys(Root, "top level", {"include", "themes"});
        } else {
            OnlyKeys(Root, "top level",
                     {"byte_order", "user_string", "languages", "strings", "include", "themes"});
        }
        ResourceFile& F = M.File;

        const std::string Bo = Text(Root, "byte_order", "top level", "native");
        if (Bo == "little") F.BigEndian = false;
        else if (Bo == "big") F.BigEndian = true;
        else if (Bo == "native") F.BigEndian = HostIsBigEndian();
        else Fail("top level", "\"byte_order\" is \"" + Bo + "\"; use \"little\", \"big\" or \"native\"");
        // A Little or Big order in the options overrides the manifest's "byte_order"; any other
        // value leaves the manifest's choice.
        if (Order == ByteOrder::Little) F.BigEndian = false;
        if (Order == ByteOrder::Big) F.BigEndian = true;

        F.UserString = Text(Root, "user_string", "top level", "");
        // 119 bytes leave room for the terminator in the 120-byte field.
        if (F.UserString.size() > 119) Fail("top level", "\"user_string\" is longer than 119 bytes");

        if (Root.contains("languages")) {
            const json& Langs = Root["languages"];
            if (!Langs.is_array() || Langs.empty() || Langs.size() > 0xFFFF) {
                Fail("languages", "must be a list of language names");
            }
            for (size_t i = 0; i < Langs.size(); i++) {
                const std::string At = "languages[" + std::to_string(i) + "]";
                if (!Langs[i].is_string()) Fail(At, "a language name is a text");
                Language L;
                L.Name = Langs[i].get<std::string>();
                if (L.Name.size() > 39) Fail(At, "longer than 39 bytes");
                F.Languages.push_back(L);
            }
            // "languages" alone is enough for a strings block, which then has no ids.
            F.HasStrings = true;
        }
        if (Root.contains("strings")) {
            // "languages" is read first whatever its place in the JSON, so "strings" can rely on
            // it.
            if (F.Languages.empty()) Fail("strings", "needs \"languages\"");
            if (Root["strings"].is_string()) {
                // A text here names a separate JSON file, relative to this manifest, and its
                // errors carry that file's path.
                const std::string StringsPath = Resolve(Base, Root["strings"].get<std::string>());
                M.Inputs.push_back(StringsPath);
                ReadStrings(ParseFile(StringsPath, StringsPath), StringsPath, F.Languages.size(), F, M);
            } else {
                ReadStrings(Root["strings"], "strings", F.Languages.size(), F, M);
            }
        }

        if (!Root.contains("themes") || !Root["themes"].is_array()) {
            Fail("top level", "\"themes\" must be a list (it may be empty)");
        }
        // The included themes first: the own themes' fonts are numbered
        // after theirs, and the own entries go over them.
        Stack.push_back(Path);
        // This file is on Stack while its includes are read, so an include leading back to it is
        // caught.
        ReadIncludes(Root, Base, Opt, Stack, M);
        Stack.pop_back();
        // The included themes are set aside so that ReadTheme collects this file's own themes
        // alone in F.Themes; the two lists are merged after.
        std::vector<Theme> Below = std::move(F.Themes);
        F.Themes.clear();
        const json& Themes = Root["themes"];
        if (Themes.size() > 0xFFFF) Fail("themes", "more than 65535 themes");
        for (size_t t = 0; t < Themes.size(); t++) {
            const uint32_t FirstFont = t < Below.size() ? uint32_t(Below[t].Fonts.size()) : 0;
            ReadTheme(Themes[t], Base, "themes[" + std::to_string(t) + "]", FirstFont, M, Opt);
        }
        MergeThemes(Below, std::move(F.Themes));
        F.Themes = std::move(Below);
        // The merged list can be longer than this file's own when an include has more themes.
        if (F.Themes.size() > 0xFFFF) Fail("themes", "more than 65535 themes with the included ones");
    } catch (const EntryError& e) {
        throw std::runtime_error(Path + ": " + e.what());
    } catch (const json::exception& e) {
        throw std::runtime_error(Path + ": " + e.what());
    }
}

}  // namespace

Manifest ReadManifest(const std::string& Path, const ReadOptions& Opt)
{
    Manifest M;
    // Holds the paths of the manifests being read, for the include cycle check.
    std::vector<std::string> Stack;
    ReadFile(Path, Opt, false, Stack, M);
    return M;
}

}  // namespace kxr

// kxrc: builds a runtime resource file from a JSON manifest.
#include "tools/kxrc/KxrManifest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <errno.h>

#include <fstream>
#include <string>

namespace {

void Usage()
{
    fprintf(stderr,
            "usage: kxrc [--little-endian | --big-endian] [--depfile FILE] MANIFEST.json -o OUTPUT.kxr\n");
}

std::string MakeEscaped(const std::string& Path)
{
    std::string Out;
    for (char c : Path) {
        if (c == ' ' || c == '#' || c == '\\') Out.push_back('\\');
        if (c == '$') Out.push_back('$');
        Out.push_back(c);
    }
    return Out;
}

// Writes the bytes beside Path under a temporary name, then renames it, so
// Path is either the old file or the complete new one.
void WriteAtomically(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    std::string Template = Path + ".tmp-XXXXXX";
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back(0);
    int Fd = mkstemp(Name.data());
    if (Fd < 0) {
        throw std::runtime_error(Path + ": cannot create a file beside it: " + strerror(errno));
    }
    size_t Done = 0;
    while (Done < Bytes.size()) {
        ssize_t n = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (n <= 0) {
            int Err = errno;
            close(Fd);
            unlink(Name.data());
            throw std::runtime_error(Path + ": cannot write: " + strerror(Err));
        }
        Done += size_t(n);
    }
    if (fchmod(Fd, 0644) != 0 || close(Fd) != 0 || rename(Name.data(), Path.c_str()) != 0) {
        int Err = errno;
        unlink(Name.data());
        throw std::runtime_error(Path + ": cannot write: " + strerror(Err));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    kxr::ByteOrder Order = kxr::ByteOrder::FromManifest;
    std::string ManifestPath, OutputPath, DepfilePath;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--little-endian") {
            Order = kxr::ByteOrder::Little;
        } else if (a == "--big-endian") {
            Order = kxr::ByteOrder::Big;
        } else if ((a == "-o" || a == "--depfile") && i + 1 < argc) {
            (a == "-o" ? OutputPath : DepfilePath) = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && ManifestPath.empty()) {
            ManifestPath = a;
        } else {
            fprintf(stderr, "kxrc: unknown or incomplete argument \"%s\"\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (ManifestPath.empty() || OutputPath.empty()) {
        Usage();
        return 2;
    }
    try {
        kxr::Manifest M = kxr::ReadManifest(ManifestPath, Order);
        for (const std::string& w : M.Warnings) {
            fprintf(stderr, "kxrc: warning: %s: %s\n", ManifestPath.c_str(), w.c_str());
        }
        std::vector<uint8_t> Bytes;
        try {
            Bytes = kxr::Serialize(M.File);
        } catch (const std::exception& e) {
            throw std::runtime_error(ManifestPath + ": " + e.what());
        }
        WriteAtomically(OutputPath, Bytes);
        if (!DepfilePath.empty()) {
            std::string Deps = MakeEscaped(OutputPath) + ":";
            for (const std::string& In : M.Inputs) {
                Deps += " \\\n  " + MakeEscaped(In);
            }
            Deps += "\n";
            WriteAtomically(DepfilePath, std::vector<uint8_t>(Deps.begin(), Deps.end()));
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "kxrc: error: %s\n", e.what());
        return 1;
    }
    return 0;
}

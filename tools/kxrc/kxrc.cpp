// kxrc: builds a runtime resource file from a JSON manifest, and the header
// of the ids it names.
#include "tools/kxrc/KxrIdsHeader.h"
#include "tools/kxrc/KxrManifest.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

void Usage()
{
    fprintf(stderr,
            "usage: kxrc [--little-endian | --big-endian] [--depfile FILE] [--header IDS.h]\n"
            "            [--svg-timeout SECONDS] [--max-image-pixels N] [--include-dir DIR]...\n"
            "            MANIFEST.json [-o OUTPUT.kxr]\n"
            "       (give -o, --header or both)\n");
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

// The temporary file being written, removed by the signal handler should
// kxrc be stopped before it is renamed into place. Only what a handler may
// touch: a fixed buffer and a flag.
char gPendingName[PATH_MAX + 32];
volatile sig_atomic_t gPending = 0;

void RemovePendingAndDie(int Signal)
{
    if (gPending) {
        unlink(gPendingName);
    }
    signal(Signal, SIG_DFL);
    raise(Signal);
}

void RemovePendingOnSignals()
{
    struct sigaction Action;
    memset(&Action, 0, sizeof(Action));
    Action.sa_handler = RemovePendingAndDie;
    sigemptyset(&Action.sa_mask);
    for (int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        sigaction(Signal, &Action, nullptr);
    }
}

// Writes the bytes beside Path under a temporary name, then renames it, so
// Path is either the old file or the complete new one.
void WriteAtomically(const std::string& Path, const std::string& Bytes)
{
    const std::string Template = Path + ".tmp-XXXXXX";
    if (Template.size() >= sizeof(gPendingName)) {
        throw std::runtime_error(Path + ": the name is too long");
    }
    // Signals wait while the name is made and noted, so that a handler
    // never misses a file that exists.
    sigset_t All, Old;
    sigfillset(&All);
    sigprocmask(SIG_BLOCK, &All, &Old);
    memcpy(gPendingName, Template.c_str(), Template.size() + 1);
    const int Fd = mkstemp(gPendingName);
    const int MadeErr = errno;
    gPending = Fd >= 0;
    sigprocmask(SIG_SETMASK, &Old, nullptr);
    if (Fd < 0) {
        throw std::runtime_error(Path + ": cannot create a file beside it: " + strerror(MadeErr));
    }
    auto Fail = [&](int Err) {
        sigprocmask(SIG_BLOCK, &All, &Old);
        unlink(gPendingName);
        gPending = 0;
        sigprocmask(SIG_SETMASK, &Old, nullptr);
        throw std::runtime_error(Path + ": cannot write: " + strerror(Err));
    };
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t n = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (n <= 0) {
            const int Err = errno;
            close(Fd);
            Fail(Err);
        }
        Done += size_t(n);
    }
    if (fchmod(Fd, 0644) != 0) {
        const int Err = errno;
        close(Fd);
        Fail(Err);
    }
    if (close(Fd) != 0) {
        Fail(errno);
    }
    sigprocmask(SIG_BLOCK, &All, &Old);
    const bool Renamed = rename(gPendingName, Path.c_str()) == 0;
    const int Err = errno;
    if (Renamed) {
        gPending = 0;
    }
    sigprocmask(SIG_SETMASK, &Old, nullptr);
    if (!Renamed) {
        Fail(Err);
    }
}

// The text of a file, or nothing when it cannot be read.
bool ReadText(const std::string& Path, std::string& Text)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        return false;
    }
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return !In.bad();
}

std::string Folder(const std::string& Path)
{
    const size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash == 0 ? 1 : Slash);
}

// Whether two paths name one file: the same file on disk when it exists, or
// the same place in the same folder when it does not yet.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat A, B;
    if (stat(a.c_str(), &A) == 0 && stat(b.c_str(), &B) == 0) {
        return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
    }
    auto Name = [](const std::string& p) {
        const size_t Slash = p.find_last_of('/');
        return Slash == std::string::npos ? p : p.substr(Slash + 1);
    };
    if (stat(Folder(a).c_str(), &A) != 0 || stat(Folder(b).c_str(), &B) != 0) {
        return false;
    }
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && Name(a) == Name(b);
}

struct Output {
    const char* What;  // the option that names it
    std::string Path;
};

// Every output is checked before any is written: its folder must exist and
// take files, it must not be one of the inputs, nor another output.
void CheckOutputs(const std::vector<Output>& Outputs, const std::vector<std::string>& Inputs)
{
    for (size_t i = 0; i < Outputs.size(); i++) {
        const Output& o = Outputs[i];
        if (o.Path.empty()) {
            continue;
        }
        const std::string Dir = Folder(o.Path);
        struct stat St;
        if (stat(Dir.c_str(), &St) != 0) {
            throw std::runtime_error(o.Path + " (" + o.What + "): the folder " + Dir + " does not exist");
        }
        if (!S_ISDIR(St.st_mode)) {
            throw std::runtime_error(o.Path + " (" + o.What + "): " + Dir + " is not a folder");
        }
        if (access(Dir.c_str(), W_OK | X_OK) != 0) {
            throw std::runtime_error(o.Path + " (" + o.What + "): cannot write in the folder " + Dir + ": " +
                                     strerror(errno));
        }
        if (stat(o.Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
            throw std::runtime_error(o.Path + " (" + o.What + "): is a folder");
        }
        for (const std::string& In : Inputs) {
            if (SameFile(o.Path, In)) {
                throw std::runtime_error(o.Path + " (" + o.What + "): is one of kxrc's inputs (" + In +
                                         "); kxrc does not write over what it reads");
            }
        }
        for (size_t k = 0; k < i; k++) {
            if (!Outputs[k].Path.empty() && SameFile(o.Path, Outputs[k].Path)) {
                throw std::runtime_error(o.Path + " (" + o.What + "): is also the output of " + Outputs[k].What);
            }
        }
    }
}

// A whole number from Min to Max, or exit status 2.
bool Number(const char* pText, unsigned long long Min, unsigned long long Max, unsigned long long& Value)
{
    char* pEnd = nullptr;
    errno = 0;
    Value = strtoull(pText, &pEnd, 10);
    return *pText >= '0' && *pText <= '9' && *pEnd == 0 && errno == 0 && Value >= Min && Value <= Max;
}

}  // namespace

int main(int argc, char** argv)
{
    kxr::ReadOptions Opt;
    std::string ManifestPath, OutputPath, DepfilePath, HeaderPath;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        unsigned long long n = 0;
        if (a == "--little-endian") {
            Opt.Order = kxr::ByteOrder::Little;
        } else if (a == "--big-endian") {
            Opt.Order = kxr::ByteOrder::Big;
        } else if ((a == "-o" || a == "--depfile" || a == "--header") && i + 1 < argc) {
            (a == "-o" ? OutputPath : a == "--depfile" ? DepfilePath : HeaderPath) = argv[++i];
        } else if (a == "--include-dir" && i + 1 < argc) {
            Opt.IncludeDirs.push_back(argv[++i]);
        } else if (a == "--svg-timeout" && i + 1 < argc) {
            if (!Number(argv[++i], 0, 86400, n)) {
                fprintf(stderr, "kxrc: --svg-timeout takes whole seconds from 0 (no limit) to 86400\n");
                return 2;
            }
            Opt.SvgTimeoutMs = uint32_t(n * 1000);
        } else if (a == "--max-image-pixels" && i + 1 < argc) {
            if (!Number(argv[++i], 1, kxr::kMaxImagePixels, n)) {
                fprintf(stderr, "kxrc: --max-image-pixels takes a whole number from 1 to %llu\n",
                        (unsigned long long)kxr::kMaxImagePixels);
                return 2;
            }
            Opt.Limits.MaxPixels = n;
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
    if (ManifestPath.empty() || (OutputPath.empty() && HeaderPath.empty())) {
        Usage();
        return 2;
    }
    RemovePendingOnSignals();
    try {
        // Without -o only the names are needed: no picture is rendered.
        Opt.Pictures = !OutputPath.empty();
        kxr::Manifest M = kxr::ReadManifest(ManifestPath, Opt);
        for (const std::string& w : M.Warnings) {
            fprintf(stderr, "kxrc: warning: %s: %s\n", ManifestPath.c_str(), w.c_str());
        }
        std::string Bytes, Header;
        if (!OutputPath.empty()) {
            try {
                const std::vector<uint8_t> File = kxr::Serialize(M.File);
                Bytes.assign(File.begin(), File.end());
            } catch (const std::exception& e) {
                throw std::runtime_error(ManifestPath + ": " + e.what());
            }
        }
        if (!HeaderPath.empty()) {
            Header = kxr::IdsHeader(M, ManifestPath, HeaderPath);
        }
        CheckOutputs({{"-o", OutputPath}, {"--header", HeaderPath}, {"--depfile", DepfilePath}}, M.Inputs);

        if (!OutputPath.empty()) {
            WriteAtomically(OutputPath, Bytes);
        }
        // The header is written only when its text changes, so that what
        // includes it is not rebuilt for nothing.
        std::string Old;
        if (!HeaderPath.empty() && !(ReadText(HeaderPath, Old) && Old == Header)) {
            WriteAtomically(HeaderPath, Header);
        }
        if (!DepfilePath.empty()) {
            std::string Deps = MakeEscaped(OutputPath.empty() ? HeaderPath : OutputPath) + ":";
            for (const std::string& In : M.Inputs) {
                Deps += " \\\n  " + MakeEscaped(In);
            }
            Deps += "\n";
            WriteAtomically(DepfilePath, Deps);
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "kxrc: error: %s\n", e.what());
        return 1;
    }
    return 0;
}

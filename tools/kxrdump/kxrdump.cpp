// kxrdump: what a resource file holds, read by the firmware's own loader.
#include "tools/kxrdump/KxrDump.h"

#include "resources/KexFile.h"
#include "resources/KexLoadReport.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

void Usage()
{
    fprintf(stderr, "usage: kxrdump [--json] [--extract DIR] FILE.kxr\n");
}

}  // namespace

// Options may come in any order around the single file name. An unknown option, a second name, or
// --extract without a folder gives status 2.
int main(int argc, char** argv)
{
    kxrdump::Options Opt;
    std::string Path;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--json") {
            Opt.Json = true;
        } else if (a == "--extract" && i + 1 < argc) {
            Opt.Extract = argv[++i];
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && Path.empty()) {
            Path = a;
        } else {
            fprintf(stderr, "kxrdump: unknown or incomplete argument \"%s\"\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (Path.empty()) {
        Usage();
        return 2;
    }
    // An existing folder is accepted through EEXIST. Any other mkdir failure stops before the file
    // is opened.
    if (!Opt.Extract.empty() && mkdir(Opt.Extract.c_str(), 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "kxrdump: cannot create %s: %s\n", Opt.Extract.c_str(), strerror(errno));
        return 1;
    }
    KexFile File;
    // errno is cleared first, so an Open failure that sets no errno is reported as "no such file"
    // rather than with a stale error.
    errno = 0;
    if (!File.Open(Path.c_str(), KEX_FILE_READ | KEX_FILE_BINARY)) {
        KexLoadReport Report;
        char Line[KEX_LOAD_REPORT_LINE];
        // A name longer than KEX_FILE_MAX_NAME is reported as too long, whatever errno holds.
        KexSetLoadReportCannotOpen(&Report, Path.size() > KEX_FILE_MAX_NAME ? "name longer than 255 characters"
                                            : errno ? strerror(errno) : "no such file");
        KexFormatLoadReport(&Report, Path.c_str(), Line, sizeof(Line));
        fprintf(stderr, "kxrdump: %s\n", Line);
        return 1;
    }
    return kxrdump::Dump(File, Path, Opt, stdout, stderr);
}

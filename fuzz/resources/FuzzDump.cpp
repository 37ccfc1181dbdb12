// libFuzzer target: any bytes as a resource file, described by kxrdump in
// each of its ways (KexFuzzDump.h): a crash, a leak, JSON that does not
// parse or ways that disagree is a finding.
#include "fuzz/resources/KexFuzzDump.h"

#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Fault = kexfuzz::DumpEveryWay(Data, Size).Check();
    if (!Fault.empty()) {
        fprintf(stderr, "kxrdump: %s\n", Fault.c_str());
        abort();
    }
    return 0;
}

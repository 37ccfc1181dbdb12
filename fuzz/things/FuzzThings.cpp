// libFuzzer target: any bytes as a sequence of uses of the thing tree's
// public API (KexThingsSequence.h), played on the virtual-time kernel under
// the sanitizers; a frame that differs from a full redraw is a finding too.
#include <stdio.h>
#include <stdlib.h>

#include "fuzz/things/KexThingsSequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Fault = kexthings::RunSequence(Data, Size);
    if (!Fault.empty()) {
        fprintf(stderr, "kex_fuzz_things: %s\n", Fault.c_str());
        abort();
    }
    return 0;
}

// libFuzzer's entry for one target; the target is chosen at build time.
#include "tests/fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

void FuzzFailed(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RIDAROVI_FUZZ_TARGET(data, size);
    return 0;
}

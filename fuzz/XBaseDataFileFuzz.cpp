// The xBase engine on a data file of arbitrary bytes, next to intact
// other files: every open, walk and read either works or fails with an
// engine error; nothing crashes, leaks or walks in circles.
#include <cstddef>
#include <cstdint>

#include "XBaseFuzzFixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xbasefuzz::MakePristine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xbasefuzz::RunWithReplaced("data", data, size);
    return 0;
}

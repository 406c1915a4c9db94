// Feeds arbitrary bytes to the cabinet validation, whole and as a stream
// read in pieces; both must reach the same verdict. Nothing may crash, read
// outside its input or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/MemoryStreamFactories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool whole = ValidateCabinetBytes("acme", data, size, "fuzz.qfs", CabinetReportMode::Silent);
    const bool anyOwner = ValidateCabinetBytes(std::string(), data, size, "fuzz.qfs", CabinetReportMode::Silent);
    if (whole && !anyOwner) std::abort();
    const auto stream = MakeMemoryReadStream(data, size);
    bool streamed = false;
    try {
        streamed = ValidateCabinetStream("acme", stream, "fuzz.qfs", CabinetReportMode::Throw);
    } catch (const std::exception&) {
        streamed = false;
    }
    if (streamed != whole) std::abort();
    return 0;
}

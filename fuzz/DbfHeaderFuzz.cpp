// Feeds arbitrary bytes to the data file header reader, then edits what it
// accepted: the header's lengths must always agree with its descriptors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/Exception.h"
#include "codebase/DbfHeader.h"

namespace {

void CheckConsistent(const DbfHeader& header) {
    if (header.GetBytes().size() != header.GetHeaderLength()) {
        std::abort();
    }
    uint32_t end = 1;
    for (const std::string& name : header.GetFieldNames()) {
        try {
            const DbfFieldLocation location = header.GetField(name);
            if (location.offset < 1 || location.offset + location.width > header.GetRecordLength()) {
                std::abort();
            }
            end = location.offset + location.width;
        } catch (const SpecificException<105>&) {
            // a type the layer does not read, or a name given twice
        }
    }
    if (end > header.GetRecordLength()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        DbfHeader header = ReadDbfHeader(in);
        CheckConsistent(header);
        const std::vector<std::string> names = header.GetFieldNames();
        const uint8_t pick = size > 0 ? data[size - 1] : 0;
        try {
            header.AddField("Added", pick % (names.size() + 1), 1 + pick % 6, 1 + pick % 30);
            CheckConsistent(header);
            if (!names.empty()) {
                const std::string& name = names[pick % names.size()];
                header.ShrinkField(name, 1);
                CheckConsistent(header);
                header.RenameField(name, "Renamed");
                header.RemoveField("Renamed");
                CheckConsistent(header);
            }
        } catch (const SpecificException<105>&) {
        }
    } catch (const Exception&) {
        // refused with a clear error
    }
    return 0;
}

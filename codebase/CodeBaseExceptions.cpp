/*
 * Turns engine failures into CodeBase exceptions. A write failure is reported as
 * OutOfDiskSpaceException when the table's disk has less than kLowDiskSpaceBytes free, as measured
 * by the context's probe or, without one, by FreeSpaceOnDisk.
 */
#include "codebase/CodeBaseExceptions.h"

#include <filesystem>
#include <system_error>

#include "codebase/engine/EngineError.h"

DescriptiveCodeBaseException::DescriptiveCodeBaseException(const CodeBaseException& cause, const std::string& operation)
    : CodeBaseException(operation + " failed: " + cause.what(), cause.Code()), m_operation(operation) {}

uint64_t FreeSpaceOnDisk(const std::string& path) {
    std::filesystem::path probe(path);
    std::error_code error;
    // The file itself may be what could not be made: ask its folder.
    while (!probe.empty()) {
        const std::filesystem::space_info space = std::filesystem::space(probe, error);
        if (!error) {
            return space.available;
        }
        // A root is its own parent, so the walk stops there instead of repeating it.
        if (probe == probe.parent_path()) {
            break;
        }
        probe = probe.parent_path();
    }
    // Unknown: do not claim a full disk.
    return UINT64_MAX;
}

bool IsWriteFailureCode(int32_t code) {
    return code == -20 || code == -40 || code == -120 || code == -1240;
}

void ThrowForEngineError(const xbase::EngineError& error, const std::string& tablePath, const FreeSpaceProbe& probe) {
    const int32_t code = error.Code();
    if (IsWriteFailureCode(code)) {
        const uint64_t free = probe ? probe(tablePath) : FreeSpaceOnDisk(tablePath);
        // An unknown free space reads as UINT64_MAX and never falls below the threshold. Every
        // other case gets the generic exception with the engine's code.
        if (free < kLowDiskSpaceBytes) {
            throw OutOfDiskSpaceException(tablePath);
        }
    }
    throw CodeBaseException(std::string(error.what()) + " for table " + tablePath, code);
}

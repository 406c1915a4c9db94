#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Exception.h"

namespace xbase {
class EngineError;
}

// Failures of the table layer as its callers see them. Codes 502 (the
// structure of a table is not recognised) and 102 (a table cannot be
// converted in place) come from opening a table.
class DatabaseEngineException : public Exception {
public:
    DatabaseEngineException(const std::string& message, int32_t code) : Exception(message, code) {}
};

// A failure of the engine: Code() is the engine's (negative) code, -340
// for a duplicate key in a unique tag.
class CodeBaseException : public DatabaseEngineException {
public:
    CodeBaseException(const std::string& message, int32_t engineCode) : DatabaseEngineException(message, engineCode) {}
};

// A CodeBaseException that also names the operation that failed.
class DescriptiveCodeBaseException : public CodeBaseException {
public:
    DescriptiveCodeBaseException(const CodeBaseException& cause, const std::string& operation);
    const std::string& Operation() const { return m_operation; }

private:
    std::string m_operation;
};

// Raised instead of a CodeBaseException for a failed write when the
// table's disk is (nearly) full.
class OutOfDiskSpaceException : public DatabaseEngineException {
public:
    static constexpr int32_t kCode = 114;
    explicit OutOfDiskSpaceException(const std::string& path)
        : DatabaseEngineException("Not enough space to write: " + path, kCode) {}
};

// Below this many free bytes a failed write counts as a full disk.
constexpr uint64_t kLowDiskSpaceBytes = 10ULL * 1024 * 1024;

// Free bytes on the disk of a path; the default asks the file system.
using FreeSpaceProbe = std::function<uint64_t(const std::string& path)>;
uint64_t FreeSpaceOnDisk(const std::string& path);

// Whether an engine code is one of the write-side failures (-20, -40,
// -120, -1240) that a full disk causes.
bool IsWriteFailureCode(int32_t code);

// The exception that stands for an engine failure on a table:
// OutOfDiskSpaceException for a write-side failure with less than
// kLowDiskSpaceBytes free on the disk of tablePath, else CodeBaseException
// with the engine's text, code and " for table " and tablePath.
[[noreturn]] void ThrowForEngineError(const xbase::EngineError& error, const std::string& tablePath,
                                      const FreeSpaceProbe& probe);

// The helper that runs a call and turns a CodeBaseException into a
// DescriptiveCodeBaseException naming the operation.
template <typename Call>
auto DescribeCodeBaseFailure(const std::string& operation, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const DescriptiveCodeBaseException&) {
        throw;
    } catch (const CodeBaseException& e) {
        throw DescriptiveCodeBaseException(e, operation);
    }
}

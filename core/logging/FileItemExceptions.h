#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "core/util/PathSource.h"

// A folder of the path is missing.
class PathNotFoundException : public Exception {
public:
    explicit PathNotFoundException(const std::string& message) : Exception(message, 606) {}
};

// Another handle holds the file in a way that excludes ours.
class SharingViolationException : public Exception {
public:
    explicit SharingViolationException(const std::string& message) : Exception(message, 101) {}
};

// A location that cannot be reached, with its path.
class PathUnreachableException : public Exception {
public:
    PathUnreachableException(const std::string& message, int32_t code, PathSource path)
        : Exception(message, code), m_path(std::move(path)) {}
    const PathSource& GetPathSource() const { return m_path; }

private:
    PathSource m_path;
};

class SubtreeUnreachableException : public PathUnreachableException {
public:
    SubtreeUnreachableException(const std::string& message, PathSource path, int32_t value)
        : PathUnreachableException(message, 601, std::move(path)), m_value(value) {}
    int32_t Value() const { return m_value; }

private:
    int32_t m_value;
};

// Raises the exception that tells the system error apart: 5 access denied,
// 3 path not found, 32 sharing violation, network errors unreachable,
// anything else Exception 101; the text is the system's description.
[[noreturn]] void ThrowFileItemError(int32_t systemError, const PathSource& path);

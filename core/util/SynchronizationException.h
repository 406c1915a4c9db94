#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// Failures of catalog and transfer operations; the classes differ only so
// that callers can catch them apart.
class SynchronizationException : public Exception {
public:
    SynchronizationException(const std::string& message, int32_t code) : Exception(message, code) {}
};

class ResourceNotFoundException : public SynchronizationException {
public:
    explicit ResourceNotFoundException(const std::string& message)
        : SynchronizationException(message, 221) {}
};

class GeneralSynchronizationException : public SynchronizationException {
public:
    using SynchronizationException::SynchronizationException;
};

class TargetResourceAlreadyExistsException : public GeneralSynchronizationException {
public:
    using GeneralSynchronizationException::GeneralSynchronizationException;
};

class RequestedRangeNotSatisfiableException : public GeneralSynchronizationException {
public:
    using GeneralSynchronizationException::GeneralSynchronizationException;
};

class SynchronizationPreconditionFailedException : public GeneralSynchronizationException {
public:
    using GeneralSynchronizationException::GeneralSynchronizationException;
};

class TransferAbortedException : public SynchronizationException {
public:
    explicit TransferAbortedException(const std::string& message)
        : SynchronizationException(message, 229) {}
};

class RangeRequestNotSupportedException : public SynchronizationException {
public:
    explicit RangeRequestNotSupportedException(const std::string& message)
        : SynchronizationException(message, 246) {}
};

[[noreturn]] void ThrowResourceNotFoundException(MessageStream stream);
[[noreturn]] void ThrowGeneralSynchronizationException(CodedMessageStream stream);

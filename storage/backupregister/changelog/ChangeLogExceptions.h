#pragma once

#include <string>

#include "base/Exception.h"

namespace DbChangeLog {

// Every failure of change-log replication: code 101 and the reason.
class Exception : public ::Exception {
public:
    explicit Exception(const std::string& reason) : ::Exception(reason, 101) {}
};

// The remote log contradicts what this side knows: another writer got there
// first, a chunk overlaps the expected position, or the remote head is ahead.
class ConflictException : public Exception {
public:
    explicit ConflictException(const std::string& reason) : Exception("Change log conflict: " + reason) {}
};

// The remote log is behind the locally kept head.
class DeficiencyException : public Exception {
public:
    explicit DeficiencyException(const std::string& reason) : Exception("Change log deficiency: " + reason) {}
};

// A change group's content differs from what the transaction wrote or found.
class TransactionInconsistencyException : public Exception {
public:
    explicit TransactionInconsistencyException(const std::string& reason)
        : Exception("Change log transaction is inconsistent: " + reason) {}
};

}  // namespace DbChangeLog

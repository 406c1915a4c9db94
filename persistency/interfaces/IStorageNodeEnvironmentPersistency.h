#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/EnvironmentRecords.h"

// What storage nodes report about their software, kept as an append-only log.
class IStorageNodeEnvironmentPersistency {
public:
    // Returns the report's id; a version text longer than 50 bytes is
    // refused before anything is written.
    virtual int32_t AddStorageNodeEnvironment(const StorageNodeEnvironmentInfo& report) = 0;
    // Every report in the order of its id.
    virtual std::unique_ptr<IForwardIterator<StorageNodeEnvironmentInfo>> EnumerateStorageNodeEnvironments() = 0;
    virtual ~IStorageNodeEnvironmentPersistency() = default;
};

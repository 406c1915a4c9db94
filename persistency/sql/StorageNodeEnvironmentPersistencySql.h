#pragma once

#include <cstdint>
#include <memory>

#include "db/Connection.h"
#include "persistency/interfaces/IStorageNodeEnvironmentPersistency.h"

// The storage nodes' environment reports in the table
// "StorageNodeEnvironment", only ever added. The record's version text is
// kept as its version (before the first blank) and its operating system
// (after it), and joined again on reading. The connection is borrowed.
class StorageNodeEnvironmentPersistencySql : public IStorageNodeEnvironmentPersistency {
public:
    explicit StorageNodeEnvironmentPersistencySql(db::Connection& connection);

    int32_t AddStorageNodeEnvironment(const StorageNodeEnvironmentInfo& report) override;
    std::unique_ptr<IForwardIterator<StorageNodeEnvironmentInfo>> EnumerateStorageNodeEnvironments() override;

private:
    db::Connection* m_connection;
};

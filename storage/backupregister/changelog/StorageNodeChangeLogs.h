#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/LocalSettings.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/backupregister/changelog/IChangeLog.h"

namespace DbChangeLog {

// "sn:" and the database kind's short name: the name a storage node's log
// carries in log lines.
std::string StorageNodeDatabaseName(int32_t databaseKind);

// Makes the sink and the source of a storage-side database's change log in
// the change-log folder of an account's storage (the layout is not owned).
class StorageNodeChangeLogFactory {
public:
    explicit StorageNodeChangeLogFactory(IStorageLayout& layout) : m_layout(layout) {}
    virtual ~StorageNodeChangeLogFactory() = default;

    virtual std::unique_ptr<IChangeLogSink> CreateSink(int32_t databaseKind, const ChangeLogHead& defaultHead,
                                                       bool firstRangeOnly, IChangeLogHeadKeeper& headKeeper);
    virtual std::unique_ptr<IChangeLogSource> CreateSource(int32_t databaseKind, IChangeLogHeadKeeper& headKeeper);

private:
    IStorageLayout& m_layout;
};

// Tells whether the storage node's SQLite databases already have changes
// in their remote logs, i.e. whether the register was moved to SQLite.
class BackupRegisterToSQLiteMigrationHelper {
public:
    BackupRegisterToSQLiteMigrationHelper(const LocalSettings& settings, StorageNodeChangeLogFactory& factory)
        : m_settings(settings), m_factory(factory) {}

    bool RemoteDatabaseExists();
    bool HasRemoteChanges(const std::vector<int32_t>& databaseKinds, const LocalSettings& settings);

private:
    const LocalSettings& m_settings;
    StorageNodeChangeLogFactory& m_factory;
};

}  // namespace DbChangeLog

/*
 * Builds the remote sink and source of a storage node database's change log. Both are named "sn:"
 * plus the kind's short name, and both sit in a folder named by that short name in the layout's
 * change-log catalog. The migration helper asks a sink made with a default head, kind by kind in
 * the given order, for its missing ranges. If the first missing range starts above the minimal
 * change id, changes below it are already stored remotely. The first kind found with changes ends
 * the check.
 */
#include "storage/backupregister/changelog/StorageNodeChangeLogs.h"

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "db/DatabaseKind.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"
#include "storage/backupregister/changelog/RemoteChangeLogSource.h"
#include "storage/backupregister/changelog/RemoteSink.h"

namespace DbChangeLog {

std::string StorageNodeDatabaseName(int32_t databaseKind) { return "sn:" + db::DatabaseKindToString(databaseKind); }

std::unique_ptr<IChangeLogSink> StorageNodeChangeLogFactory::CreateSink(int32_t databaseKind,
                                                                        const ChangeLogHead& defaultHead,
                                                                        bool firstRangeOnly,
                                                                        IChangeLogHeadKeeper& headKeeper) {
    return std::make_unique<RemoteSink>(StorageNodeDatabaseName(databaseKind), m_layout.GetChangeLogCatalog(),
                                        SharedPath(db::DatabaseKindToString(databaseKind)), defaultHead,
                                        firstRangeOnly, headKeeper);
}

std::unique_ptr<IChangeLogSource> StorageNodeChangeLogFactory::CreateSource(int32_t databaseKind,
                                                                            IChangeLogHeadKeeper& headKeeper) {
    return std::make_unique<RemoteChangeLogSource>(StorageNodeDatabaseName(databaseKind),
                                                   m_layout.GetChangeLogCatalog(),
                                                   SharedPath(db::DatabaseKindToString(databaseKind)), headKeeper);
}

namespace {

constexpr const char* kMigrationHelperPrefix = "[BackupRegisterToSQLiteMigrationHelper] ";

}  // namespace

bool BackupRegisterToSQLiteMigrationHelper::RemoteDatabaseExists() {
    LogRecordStart(LogLevel::Debug) << kMigrationHelperPrefix << "Start remote SQLite BR existence check.";
    // Only the StorageAccounting kind is checked, with the settings the helper was built with.
    return HasRemoteChanges({db::StorageAccounting}, m_settings);
}

bool BackupRegisterToSQLiteMigrationHelper::HasRemoteChanges(const std::vector<int32_t>& databaseKinds,
                                                             const LocalSettings& settings) {
    for (const int32_t kind : databaseKinds) {
        // The keeper is declared before the sink, so the sink, which keeps a reference to it, is
        // destroyed first at the end of each pass.
        BackupRegisterChangeLogHeadKeeper keeper(kind, settings);
        std::unique_ptr<IChangeLogSink> sink = m_factory.CreateSink(kind, ChangeLogHead{}, false, keeper);
        // A null sink fails the assertion and its kind counts as having no changes.
        if (!QUINDLE_ASSERT(sink != nullptr)) {
            continue;
        }
        std::unique_ptr<IChangeIdRangeIterator> missing = sink->GetMissingChunks();
        bool changes = false;
        if (QUINDLE_ASSERT(missing != nullptr)) {
            ChangeIdRange first;
            // Example: a first missing range starting at MinChangeId means nothing is stored below
            // it, so there are no changes. One starting above it means changes from MinChangeId up
            // exist. An empty iterator asserts and counts as no changes.
            if (missing->Next(first)) {
                changes = first.GetLowerBound() > Constants::MinChangeId;
            } else {
                QUINDLE_ASSERT_TEXT("!\"Missing chunks iterator must not be empty\"");
            }
        }
        const std::string shortName = db::DatabaseKindToString(kind);
        if (changes) {
            LogRecordStart(LogLevel::Debug) << kMigrationHelperPrefix << "SQLite database changes found for " << shortName << ".";
            return true;
        }
        LogRecordStart(LogLevel::Debug) << kMigrationHelperPrefix << "SQLite database changes not found for " << shortName << ".";
    }
    return false;
}

}  // namespace DbChangeLog

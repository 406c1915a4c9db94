/*
 * Tests StorageNodeChangeLogFactory on a CommonStorageLayout over a local temp folder. It also
 * tests BackupRegisterToSQLiteMigrationHelper's check of whether a remote SQLite register log
 * holds changes. Settings point local database storage at a second temp folder. The helper is
 * built from LocalSettings and the factory, so it looks in the same layout the tests fill with
 * PutChunk.
 */
#include <gtest/gtest.h>

#include "core/util/BufferReadStream.h"
#include "db/DatabaseKind.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"
#include "storage/backupregister/changelog/StorageNodeChangeLogs.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "tests/model/LogCapture.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

class StorageNodeChangeLogsTest : public ::testing::Test {
protected:
    // Points the local database storage at a temp folder, so head keepers built from m_local keep
    // their state there.
    void SetUp() override { m_settings.GetMutableEntry("PathToLocalDatabaseStorage").Set(m_databases.Path()); }

    // Builds a new helper on each call, so nothing carries over from an earlier check.
    bool Check() {
        BackupRegisterToSQLiteMigrationHelper helper(m_local, m_factory);
        return helper.RemoteDatabaseExists();
    }
    // Searches for text as a substring of each captured record's message.
    static bool Logged(const LogCapture& log, const std::string& text) {
        for (const auto& record : log.Records()) {
            if (record.second.find(text) != std::string::npos) return true;
        }
        return false;
    }

    testsupport::TempFolder m_storage;
    testsupport::TempFolder m_databases;
    Settings m_settings;
    LocalSettings m_local{m_settings};
    LocalCatalogsFactory m_catalogs{LocalCatalogsFactory::FileSystem, 0};
    CommonStorageLayout m_layout{m_catalogs, m_storage.Path()};
    StorageNodeChangeLogFactory m_factory{m_layout};
};

TEST_F(StorageNodeChangeLogsTest, AnAccountWithoutAnSQLiteRegisterHasNoRemoteChanges) {
    LogCapture log;
    // With nothing under the storage root, the check fails and logs both its start and the "not
    // found" result for sa.
    EXPECT_FALSE(Check());
    EXPECT_TRUE(Logged(log, "[BackupRegisterToSQLiteMigrationHelper] Start remote SQLite BR existence check."));
    EXPECT_TRUE(Logged(log, "[BackupRegisterToSQLiteMigrationHelper] SQLite database changes not found for sa."));
}

TEST_F(StorageNodeChangeLogsTest, AnAccountWhoseSqliteLogHoldsChangesIsFound) {
    // The check's log lives at br/sa, so one chunk there is enough.
    PutChunk(m_storage.Path(), "br/sa", 1, Chunk(1, 10));
    LogCapture log;
    EXPECT_TRUE(Check());
    EXPECT_TRUE(Logged(log, "SQLite database changes found for sa."));
    // The register log of kind 1 is not what the check asks about.
    BackupRegisterToSQLiteMigrationHelper helper(m_local, m_factory);
    // The BackupRegister kind's log is br/br, which stays empty, so HasRemoteChanges is false for
    // it.
    EXPECT_FALSE(helper.HasRemoteChanges({db::BackupRegister}, m_local));
}

TEST_F(StorageNodeChangeLogsTest, SinkAndSourceOfAKindShareTheLayoutsFolder) {
    // The sink names itself "sn:br" and writes under br/br; the commit moves the settings-backed
    // head to {1, 4}.
    BackupRegisterChangeLogHeadKeeper writerHead(db::BackupRegister, m_local);
    auto sink = m_factory.CreateSink(db::BackupRegister, ChangeLogHead{}, false, writerHead);
    EXPECT_EQ(sink->GetName(), "sn:br");
    sink->GetTransaction().Begin();
    const std::string text = ChunkBytes(Chunk(1, 3));
    sink->ConsumeChunk(std::make_unique<BufferReadStream>(std::make_shared<ByteVector>(text.begin(), text.end())),
                       Chunk(1, 3));
    sink->GetTransaction().Commit();
    EXPECT_EQ(writerHead.GetHead(), (ChangeLogHead{1, 4}));
    EXPECT_TRUE(std::filesystem::exists(m_storage / ("br/br/00000000/00000001/" + ChunkFileName(Chunk(1, 3)))));

    MemoryHeadKeeper readerHead;
    // A source of the same kind reads that single chunk back from id 1 and then ends.
    auto source = m_factory.CreateSource(db::BackupRegister, readerHead);
    source->GetTransaction().Begin();
    auto chunks = source->ProduceChunks(Open(1));
    std::unique_ptr<IContentReadStream> stream;
    ChunkInfo info;
    ASSERT_TRUE(chunks->Next(stream, info));
    EXPECT_EQ(info, Chunk(1, 3));
    EXPECT_FALSE(chunks->Next(stream, info));
}

}  // namespace
}  // namespace DbChangeLog

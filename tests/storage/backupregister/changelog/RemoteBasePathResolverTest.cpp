/*
 * These tests cover RemoteBasePathResolver, which picks the revision folder for log "br" under
 * "logs": the plain name is revision 1, and a directory "br@<8 hex digits>" is that revision. The
 * highest revision wins, and a fake head can raise the result above it. Revise creates the next
 * revision folder above every one known and resets the head keeper to its start. With an empty
 * base path nothing is listed and revising throws.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/RemoteBasePathResolver.h"
#include "tests/model/LogCapture.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"

namespace DbChangeLog {
namespace {

using namespace changelogtest;

class RemoteBasePathResolverTest : public ::testing::Test {
protected:
    RemoteBasePathResolver Resolver(ChangeLogHead fakeHead = {}, const SharedPath& base = SharedPath("logs/br")) {
        // "sn:br" shows up as the tag in the resolver's log lines, and the head keeper is the
        // in-memory one, so tests can read and set the head.
        return RemoteBasePathResolver("sn:br", m_catalog, base, m_keeper, fakeHead, 5);
    }
    void Folder(const std::string& name) { std::filesystem::create_directories(m_root / ("logs/" + name)); }

    testsupport::TempFolder m_root;
    // Shared with each resolver, so the test can read afterwards what the resolver listed.
    std::shared_ptr<RecordingCatalog> m_catalog = std::make_shared<RecordingCatalog>(m_root.Path());
    MemoryHeadKeeper m_keeper;
};

TEST_F(RemoteBasePathResolverTest, HighestRevisionFolderOfTheSameNameWins) {
    Folder("br");
    Folder("br@00000002");
    Folder("br@0000000a");
    Folder("brx@0000000f");
    auto resolver = Resolver();
    EXPECT_EQ(resolver.GetRevision().Number, 10);
    // br@0000000a (10) beats br@00000002 and the plain "br". brx@0000000f is a different log name
    // and does not count.
    EXPECT_EQ(resolver.GetBasePath().String(), "logs/br@0000000a");
}

TEST_F(RemoteBasePathResolverTest, FilesAndOtherNamesAreNoRevisions) {
    Folder("brx@00000005");
    // Only directories count, so the file br@00000007 and the other name leave revision 1.
    WriteTestFile(m_root / "logs/br@00000007", "file");
    EXPECT_EQ(Resolver().GetRevision().Number, 1);
}

TEST_F(RemoteBasePathResolverTest, FakeHeadRaisesALowerRevisionOnly) {
    Folder("br@00000002");
    LogCapture log;
    // The fake head's revision 4 is above the only folder's revision 2, so 4 is used and logged.
    EXPECT_EQ(Resolver(ChangeLogHead{4, 1}).ResolveActualRevision().Number, 4);
    bool faked = false;
    for (const auto& record : log.Records()) {
        faked = faked || record.second.find("[RemoteBasePathResolver] [sn:br] Faking actual log revision to be "
                                            "{\"br\", 4}") != std::string::npos;
    }
    EXPECT_TRUE(faked);
    Folder("br@00000006");
    // Once folder 6 exists, the fake revision 4 is lower and has no effect.
    EXPECT_EQ(Resolver(ChangeLogHead{4, 1}).ResolveActualRevision().Number, 6);
}

TEST_F(RemoteBasePathResolverTest, ReviseGoesAboveEveryKnownRevision) {
    Folder("br@00000003");
    auto resolver = Resolver();
    EXPECT_EQ(resolver.GetRevision().Number, 3);  // cached now
    Folder("br@00000005");
    m_keeper.head = ChangeLogHead{4, 77};
    // Revise sees br@00000005 even though the cached revision is 3, creates br@00000006 and resets
    // the stored head {4, 77} to {6, 1}.
    resolver.Revise();
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "logs/br@00000006"));
    EXPECT_EQ(m_keeper.head, (ChangeLogHead{6, 1}));
    EXPECT_EQ(resolver.GetBasePath().String(), "logs/br@00000006");
}

TEST_F(RemoteBasePathResolverTest, EmptyBasePathCannotBeRevised) {
    auto resolver = Resolver({}, SharedPath());
    // Revision 1 is reported without listing any folder.
    EXPECT_EQ(resolver.GetRevision().Number, 1);
    EXPECT_TRUE(m_catalog->listed.empty());
    try {
        resolver.Revise();
        FAIL();
    } catch (const DbChangeLog::Exception& error) {
        EXPECT_STREQ(error.what(), "Change log revising is not supported");
    }
}

}  // namespace
}  // namespace DbChangeLog

// A crash at every step of replacing a table by its converted copy, and of
// rewriting a header in place: the next open's recovery must leave exactly
// the old table or exactly the new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "TableFileTestSupport.h"
#include "codebase/DbfHeader.h"
#include "codebase/TableFileSwap.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace {

using tablefile_test::ReadBytes;
using tablefile_test::ScratchFolder;

using tablefile_test::Crash;
using tablefile_test::CrashingFileSystem;

using FileSet = std::map<std::string, std::vector<uint8_t>>;

// The files of one table, by suffix.
FileSet Snapshot(const ScratchFolder& folder, const std::string& table) {
    // Files missing from disk are simply absent from the map, so comparing two snapshots also
    // compares which of the suffixes d, e and x exist.
    FileSet files;
    for (char suffix : {'d', 'e', 'x'}) {
        const std::string path = tablefiles::ComponentPath(folder.Path().string(), table, suffix);
        if (std::filesystem::exists(path)) {
            files[std::string(1, suffix)] = ReadBytes(path);
        }
    }
    return files;
}

// Old "t": Id, Name, Notes (memo); converted copy "new_t": Id, Title, no memo.
void MakeTables(const ScratchFolder& folder) {
    // Both tables get Ids 1 to 5, but their character field reads "old i" in t and "new i" in the
    // copy, so record 5 alone shows which table survived.
    const std::string path = folder.Path().string();
    auto old = xbase::Table::Create(xbase::TableFiles::InFolder(path, "t"),
                                    {{"Id", 'I', 0}, {"Name", 'C', 12}, {"Notes", 'M', 0}},
                                    {{"Id_tag", "ASCEND(Id)", "", false, false}});
    auto copy = xbase::Table::Create(xbase::TableFiles::InFolder(path, "new_t"), {{"Id", 'I', 0}, {"Title", 'C', 20}},
                                     {{"Id_tag", "ASCEND(Id)", "", false, false}});
    for (int i = 1; i <= 5; ++i) {
        old->BeginAppend();
        old->SetInteger(0, i);
        old->SetRaw(1, "old " + std::to_string(i));
        old->SetMemo(2, "memo " + std::to_string(i));
        old->Commit();
        copy->BeginAppend();
        copy->SetInteger(0, i);
        copy->SetRaw(1, "new " + std::to_string(i));
        copy->Commit();
    }
    old->Close();
    copy->Close();
}

// Any file in the folder other than t's three files fails the test, including files left under the
// copy's name "new_t".
void ExpectNoLeftovers(const ScratchFolder& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "t.d" || name == "t.e" || name == "t.x") << "left behind: " << name;
    }
}

// Pass n crashes at the n-th changing file operation. The loop ends on the first pass where
// ReplaceTableFiles finishes before reaching crashAt, so every step of the replacement is crashed
// at exactly once.
TEST(TableFileSwapTest, ACrashAtAnyStepOfTheReplacementLeavesOneWholeTable) {
    bool completed = false;
    int sawOld = 0;
    int sawNew = 0;
    for (int crashAt = 0; !completed; ++crashAt) {
        SCOPED_TRACE("crash at step " + std::to_string(crashAt));
        ScratchFolder folder;
        const std::string path = folder.Path().string();
        MakeTables(folder);
        // The only two acceptable states for t after recovery are its own files as they are now
        // and the copy's files as they are now.
        const FileSet before = Snapshot(folder, "t");
        const FileSet after = Snapshot(folder, "new_t");
        CrashingFileSystem crashing(crashAt);
        try {
            tablefiles::ReplaceTableFiles(path, "t", "new_t", crashing);
            completed = true;
        } catch (const Crash&) {
        }
        // Recovery runs on the real file system, as the next open after a crash would.
        tablefiles::RecoverTableFiles(path, "t", "new_t");
        const FileSet now = Snapshot(folder, "t");
        ASSERT_TRUE(now == before || now == after);
        (now == before ? sawOld : sawNew) += 1;
        ExpectNoLeftovers(folder);
        // A second recovery finds nothing to do and returns an empty report.
        EXPECT_EQ(tablefiles::RecoverTableFiles(path, "t", "new_t"), "");

        auto table = xbase::Table::Open(xbase::TableFiles::InFolder(path, "t"), xbase::OpenMode::ReadWrite);
        ASSERT_TRUE(table->Go(5));
        // The raw character field is padded to its width, so only the first five characters are
        // compared.
        EXPECT_EQ(table->GetRaw(1).substr(0, 5), now == before ? "old 5" : "new 5");
        // This bounds the loop if the replacement never completes.
        ASSERT_LT(crashAt, 100);
    }
    // Crashes before the journal keep the old table, crashes after it the new one.
    EXPECT_GT(sawOld, 1);
    EXPECT_GT(sawNew, 1);
}

TEST(TableFileSwapTest, ACrashAtAnyStepOfAHeaderRewriteLeavesOneWholeHeader) {
    bool completed = false;
    for (int crashAt = 0; !completed; ++crashAt) {
        SCOPED_TRACE("crash at step " + std::to_string(crashAt));
        ScratchFolder folder;
        const std::string path = folder.Path().string();
        MakeTables(folder);
        // Without the copy's files, recovery has no unfinished copy to remove, and
        // ExpectNoLeftovers sees only t's files.
        std::filesystem::remove(folder.File("new_t.d"));
        std::filesystem::remove(folder.File("new_t.x"));
        const std::vector<uint8_t> before = ReadBytes(folder.File("t.d"));
        std::istringstream in(std::string(before.begin(), before.end()));
        // The header is parsed from the in-memory bytes, and one field is renamed in place, so the
        // new header has the same layout apart from the name.
        DbfHeader header = ReadDbfHeader(in);
        header.RenameField("Name", "Title");
        CrashingFileSystem crashing(crashAt);
        try {
            tablefiles::RewriteDataHeader(path, "t", header.GetBytes(), crashing);
            completed = true;
        } catch (const Crash&) {
        }
        tablefiles::RecoverTableFiles(path, "t", "new_t");
        const std::vector<uint8_t> now = ReadBytes(folder.File("t.d"));
        std::vector<uint8_t> expected = header.GetBytes();
        // Only the header prefix is rewritten. The expected file is the new header followed by the
        // old bytes from that header's length on, so records and everything after them stay byte
        // for byte.
        expected.insert(expected.end(), before.begin() + static_cast<std::ptrdiff_t>(expected.size()), before.end());
        ASSERT_TRUE(now == before || now == expected);
        ExpectNoLeftovers(folder);

        auto table = xbase::Table::Open(xbase::TableFiles::InFolder(path, "t"), xbase::OpenMode::ReadWrite);
        // Field 1 must carry the name that matches whichever header survived. Reading memo 3 then
        // shows the record's memo reference still resolves.
        EXPECT_EQ(table->FindField(now == before ? "Name" : "Title"), 1);
        ASSERT_TRUE(table->Go(3));
        EXPECT_EQ(table->GetMemo(2), "memo 3");
        ASSERT_LT(crashAt, 100);
    }
}

TEST(TableFileSwapTest, RecoveryRemovesAnUncommittedCopyAndRefusesADamagedJournal) {
    ScratchFolder folder;
    const std::string path = folder.Path().string();
    MakeTables(folder);
    const FileSet before = Snapshot(folder, "t");
    // With the copy present and no journal, recovery treats new_t as unfinished: it removes it,
    // names it in the report, and leaves t unchanged.
    EXPECT_EQ(tablefiles::RecoverTableFiles(path, "t", "new_t"), "unfinished converted copy \"new_t\" removed");
    EXPECT_EQ(Snapshot(folder, "t"), before);
    ExpectNoLeftovers(folder);

    // A journal holding these ten bytes must be refused with DataCorrupt rather than acted on, and
    // t's files stay as they were.
    tablefile_test::WriteBytes(tablefiles::JournalPath(path, "t"), {'Q', 'S', 'W', '1', 'R', 9, 0, 0, 0, 'd'});
    try {
        tablefiles::RecoverTableFiles(path, "t", "new_t");
        ADD_FAILURE() << "a damaged journal was accepted";
    } catch (const xbase::EngineError& e) {
        EXPECT_EQ(e.Error(), xbase::ErrorCode::DataCorrupt);
    }
    EXPECT_EQ(Snapshot(folder, "t"), before);
}

TEST(TableFileSwapTest, NothingIsTouchedWhileAnotherHolderHasTheTable) {
    ScratchFolder folder;
    const std::string path = folder.Path().string();
    MakeTables(folder);
    auto open = xbase::Table::Open(xbase::TableFiles::InFolder(path, "t"), xbase::OpenMode::ReadWrite);
    // While the table is held open, recovery returns an empty report and leaves the copy in place.
    EXPECT_EQ(tablefiles::RecoverTableFiles(path, "t", "new_t"), "");
    EXPECT_TRUE(std::filesystem::exists(folder.File("new_t.d")));
    try {
        // The call without a file system argument fails with Locked and must not create a journal.
        tablefiles::ReplaceTableFiles(path, "t", "new_t");
        ADD_FAILURE() << "replaced the files of an open table";
    } catch (const xbase::EngineError& e) {
        EXPECT_EQ(e.Error(), xbase::ErrorCode::Locked);
    }
    EXPECT_FALSE(std::filesystem::exists(tablefiles::JournalPath(path, "t")));
}

}  // namespace

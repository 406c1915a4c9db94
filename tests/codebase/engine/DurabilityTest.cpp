// Appended records and index pages are written in batches: what a Flush or
// Close promises must be in the files when it returns, memo blocks made
// durable before the records that point at them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "FaultyFileSystem.h"
#include "codebase/engine/Table.h"
#include "tests/support/flushes/FlushRecorder.h"

namespace xbase {
namespace {

using test::FaultyFileSystem;
using test::TempFolder;

const std::vector<FieldDefinition> kDurableFields = {{"Id", 'I', 0}, {"Name", 'C', 40}, {"Notes", 'M', 0}};
const std::vector<TagDefinition> kDurableTags = {{"Id_tag", "ASCEND(Id)", "", true, false},
                                                 {"Name_tag", "Name", "", false, false}};

std::string NameOf(int i) {
    return "name " + std::to_string((i * 7919) % 10007);
}

std::string NotesOf(int i) {
    return std::string(static_cast<size_t>(20 + i % 700), static_cast<char>('a' + i % 26));
}

void AppendNumbered(Table& table, int i) {
    table.BeginAppend();
    table.SetInteger(0, i);
    table.SetRaw(1, NameOf(i));
    table.SetMemo(2, NotesOf(i));
    table.Commit();
}

size_t WalkCount(Table& table, const std::string& tag) {
    table.SelectTag(tag);
    size_t n = 0;
    std::string previous;
    for (bool ok = table.Top(); ok && n <= table.RecordCount(); ok = table.Skip()) {
        const std::string key(table.GetRaw(1));
        if (tag == "Name_tag") {
            EXPECT_LE(previous, key);
            previous = key;
        }
        ++n;
    }
    return n;
}

TEST(DurabilityTest, FlushedRecordsAndMemosSurviveAWriterThatNeverCloses) {
    TempFolder folder;
    FaultyFileSystem fileSystem;
    {
        auto table = Table::Create(folder.Table("t"), kDurableFields, kDurableTags, fileSystem);
        for (int i = 1; i <= 50; ++i) {
            AppendNumbered(*table, i);
        }
        fileSystem.state.syncs.clear();
        table->Flush();
        EXPECT_EQ(fileSystem.state.syncs, (std::vector<std::string>{folder.File("t.e"), folder.File("t.d")}))
            << "memo blocks reach the disk before the records that point at them";
        fileSystem.state.syncs.clear();
        table->Flush();
        EXPECT_EQ(fileSystem.state.syncs, std::vector<std::string>()) << "nothing new, nothing to sync";
        for (int i = 51; i <= 55; ++i) {
            AppendNumbered(*table, i);
        }
        // The process ends here: nothing more reaches the files.
        fileSystem.state.dead = true;
    }
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
    ASSERT_GE(table->RecordCount(), 50u);
    for (uint32_t recno = 1; recno <= 50; ++recno) {
        ASSERT_TRUE(table->Go(recno));
        const int i = static_cast<int>(recno);
        EXPECT_EQ(table->GetInteger(0), i);
        EXPECT_EQ(std::string(table->GetRaw(1)).substr(0, NameOf(i).size()), NameOf(i));
        EXPECT_EQ(table->GetMemo(2), NotesOf(i));
    }
    EXPECT_EQ(WalkCount(*table, "Id_tag"), table->RecordCount());
    EXPECT_EQ(WalkCount(*table, "Name_tag"), table->RecordCount());
}

// With a small cache most changed pages leave it and wait to be written in
// groups; Close writes them all, so the next open needs no repair.
TEST(DurabilityTest, CloseWritesEveryWaitingPageAndRecord) {
    const size_t saved = Table::DefaultIndexCacheBudget();
    Table::SetDefaultIndexCacheBudget(16 * 1024);
    TempFolder folder;
    FaultyFileSystem fileSystem;
    {
        auto table = Table::Create(folder.Table("t"), kDurableFields, kDurableTags, fileSystem);
        for (int i = 1; i <= 3000; ++i) {
            AppendNumbered(*table, i);
            if (i % 1000 == 0) {
                // Lookups between batches see every insert made so far.
                table->SelectTag("Name_tag");
                EXPECT_EQ(table->Seek(NameOf(i)), SeekResult::Found);
                EXPECT_EQ(table->GetInteger(0), i);
                table->SelectTag("");
            }
        }
        fileSystem.state.syncs.clear();
        table->Close();
        const std::vector<std::string>& syncs = fileSystem.state.syncs;
        const auto memo = std::find(syncs.begin(), syncs.end(), folder.File("t.e"));
        const auto data = std::find(syncs.begin(), syncs.end(), folder.File("t.d"));
        ASSERT_NE(data, syncs.end());
        EXPECT_LT(memo, data);
        EXPECT_NE(std::find(syncs.begin(), syncs.end(), folder.File("t.x")), syncs.end());
    }
    Table::SetDefaultIndexCacheBudget(saved);
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    EXPECT_EQ(table->Repairs(), "");
    ASSERT_EQ(table->RecordCount(), 3000u);
    EXPECT_EQ(WalkCount(*table, "Id_tag"), 3000u);
    EXPECT_EQ(WalkCount(*table, "Name_tag"), 3000u);
    ASSERT_TRUE(table->Go(2999));
    EXPECT_EQ(table->GetMemo(2), NotesOf(2999));
    EXPECT_EQ(table->Repairs(), "");
}

// Through the real file system: the packed copy itself reaches the disk
// before it replaces the data file (its descriptor still names the copy
// when it is flushed), after the memo blocks its records point at and
// before the folder that then holds it under the data file's name.
TEST(DurabilityTest, PackFlushesTheCopyToTheDiskBeforeItReplacesTheDataFile) {
    TempFolder folder;
    const auto real = [](const std::string& path) {
        return std::filesystem::weakly_canonical(path).string();
    };
    auto table = Table::Create(folder.Table("t"), kDurableFields, kDurableTags);
    for (int i = 1; i <= 30; ++i) {
        AppendNumbered(*table, i);
        if (i % 3 == 0) {
            table->Delete();
        }
    }
    testsupport::FlushRecorder flushes;
    table->Pack();
    const std::vector<std::string> flushed = flushes.FlushedPaths();
    std::string seen;
    for (const std::string& path : flushed) {
        seen += "\n  " + path;
    }
    // The place of the first flush of a path at or after `from`; -1 for none.
    const auto place = [&](const std::string& path, std::ptrdiff_t from = 0) -> std::ptrdiff_t {
        const auto it = std::find(flushed.begin() + from, flushed.end(), real(path));
        return it == flushed.end() ? -1 : it - flushed.begin();
    };
    const std::ptrdiff_t copy = place(folder.File("t.d.pack"));
    ASSERT_GE(copy, 0) << "the copy was not flushed; flushed:" << seen;
    EXPECT_GE(place(folder.File("t.e")), 0) << "flushed:" << seen;
    EXPECT_LT(place(folder.File("t.e")), copy) << "flushed:" << seen;
    EXPECT_GT(place(folder.Path().string(), copy), copy)
        << "the folder was not flushed after the copy; flushed:" << seen;
    EXPECT_EQ(table->RecordCount(), 20u);
}

}  // namespace
}  // namespace xbase

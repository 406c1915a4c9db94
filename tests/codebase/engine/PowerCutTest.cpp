// Power cuts: after every write of an operation the machine stops, and each
// of the table's files keeps either everything written or only what its
// last sync made durable. A writable open then finds every record it counts
// whole, its memo readable and equal to what was committed, every record a
// flush made durable still there, and tags that agree with the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "PowerCutFileSystem.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase::power_cut_test {
namespace {

using test::PowerCutFileSystem;
using test::TempFolder;

const std::vector<FieldDefinition> kFields = {{"Id", 'I', 0}, {"Name", 'C', 20}, {"Notes", 'M', 0}};
const std::vector<TagDefinition> kTags = {{"Id_tag", "ASCEND(Id)", "", true, false}};

struct Version {
    int32_t id;
    std::string notes;
};

// What each record may hold after a cut, and how many must survive.
struct Expected {
    std::vector<std::vector<Version>> versions;  // by record number - 1
    size_t durable = 0;
};

std::string NotesOf(int32_t id, char fill) { return std::to_string(id) + std::string(200 + id, fill); }

void AppendRow(Table& table, Expected& expected, int32_t id) {
    table.BeginAppend();
    table.SetInteger(0, id);
    table.SetRaw(1, "row " + std::to_string(id));
    table.SetMemo(2, NotesOf(id, 'a'));
    table.Commit();
    expected.versions.push_back({{id, NotesOf(id, 'a')}});
}

void CopyFile(const std::string& content, const std::filesystem::path& to) {
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// How a cut leaves a file: as written, as its last sync left it, or with
// every write since that sync but the first.
enum class Left { Written, Synced, AllButFirstWrite };

// The folder as the power cut left it; false when a file cannot be left
// that way.
bool Restore(const TempFolder& from, const TempFolder& to, const test::PowerCutState& state,
             const std::vector<Left>& left) {
    const TableFiles files = from.Table("t");
    const std::vector<std::string> tableFiles = {files.data, files.memo, files.index};
    for (const auto& entry : std::filesystem::directory_iterator(from.Path())) {
        const std::string path = entry.path().string();
        const size_t index = static_cast<size_t>(std::find(tableFiles.begin(), tableFiles.end(), path) - tableFiles.begin());
        const std::filesystem::path target = to.Path() / entry.path().filename();
        const Left how = index < tableFiles.size() ? left[index] : Left::Written;
        const auto durable = state.durable.find(path);
        std::string content;
        if (how == Left::Synced && durable != state.durable.end()) {
            CopyFile(durable->second, target);
        } else if (how == Left::AllButFirstWrite) {
            if (!state.AllButFirstWrite(path, content)) {
                return false;
            }
            CopyFile(content, target);
        } else {
            std::filesystem::copy_file(entry.path(), target);
        }
    }
    return true;
}

void CheckTable(const TempFolder& folder, const Expected& expected, const std::string& where) {
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
    const uint32_t count = table->RecordCount();
    EXPECT_GE(count, expected.durable) << where;
    ASSERT_LE(count, expected.versions.size()) << where;
    std::vector<int32_t> ids;
    for (uint32_t recno = 1; recno <= count; ++recno) {
        ASSERT_TRUE(table->Go(recno)) << where;
        const Version got{static_cast<int32_t>(table->GetInteger(0)), table->GetMemo(2)};
        const auto& allowed = expected.versions[recno - 1];
        EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                                [&](const Version& v) { return v.id == got.id && v.notes == got.notes; }))
            << where << ": record " << recno << " holds id " << got.id;
        ids.push_back(got.id);
    }
    std::sort(ids.begin(), ids.end());
    table->SelectTag("Id_tag");
    std::vector<int32_t> walked;
    for (bool ok = table->Top(); ok; ok = table->Skip()) {
        walked.push_back(static_cast<int32_t>(table->GetInteger(0)));
    }
    EXPECT_EQ(walked, ids) << where;
}

void Check(const TempFolder& folder, const Expected& expected, const std::string& where) {
    try {
        CheckTable(folder, expected, where);
    } catch (const EngineError& e) {
        ADD_FAILURE() << where << ": " << e.what();
    }
}

struct Operation {
    const char* name;
    std::function<void(Table&, Expected&)> run;
};

// A small page cache leaves the index without a whole-file checksum (a
// stale page can only be told by the open-for-writing mark) and writes its
// pages back while the operation runs.
class PowerCutTest : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override { Table::SetDefaultIndexCacheBudget(GetParam()); }
    void TearDown() override { Table::SetDefaultIndexCacheBudget(m_saved); }

private:
    size_t m_saved = Table::DefaultIndexCacheBudget();
};

TEST_P(PowerCutTest, EveryCommittedRecordAndItsMemoSurviveACutAtEveryWrite) {
    const std::vector<Operation> operations = {
        {"appends with memos and a flush between",
         [](Table& t, Expected& e) {
             for (int32_t id = 100; id < 103; ++id) {
                 AppendRow(t, e, id);
             }
             t.Flush();
             e.durable = e.versions.size();
             for (int32_t id = 103; id < 106; ++id) {
                 AppendRow(t, e, id);
             }
             t.Close();
             e.durable = e.versions.size();
         }},
        {"memo replaced",
         [](Table& t, Expected& e) {
             t.Go(2);
             t.SetMemo(2, NotesOf(2, 'b'));
             t.Commit();
             e.versions[1].push_back({2, NotesOf(2, 'b')});
             AppendRow(t, e, 100);
             t.Go(4);
             t.SetMemo(2, NotesOf(4, 'c'));
             t.Commit();
             e.versions[3].push_back({4, NotesOf(4, 'c')});
             t.Close();
             e.durable = e.versions.size();
         }},
    };
    for (const Operation& operation : operations) {
        for (int64_t writes = 0;; ++writes) {
            ASSERT_LT(writes, 400) << operation.name;
            TempFolder folder;
            PowerCutFileSystem fileSystem;
            Expected expected;
            {
                auto table = Table::Create(folder.Table("t"), kFields, kTags, fileSystem);
                for (int32_t id = 1; id <= 5; ++id) {
                    AppendRow(*table, expected, id);
                }
                table->Close();
                expected.durable = expected.versions.size();
            }
            for (const std::string& path : {folder.File("t.d"), folder.File("t.e"), folder.File("t.x")}) {
                fileSystem.state.Settle(path);
            }
            bool finished = false;
            {
                auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite, fileSystem);
                fileSystem.state.writesLeft = writes;
                try {
                    operation.run(*table, expected);
                    finished = true;
                } catch (const EngineError&) {
                    fileSystem.state.dead = true;
                }
            }
            for (int combination = 0; combination < 27; ++combination) {
                const std::vector<Left> left = {static_cast<Left>(combination % 3), static_cast<Left>(combination / 3 % 3),
                                                static_cast<Left>(combination / 9)};
                TempFolder cut;
                if (!Restore(folder, cut, fileSystem.state, left)) {
                    continue;
                }
                Check(cut, expected,
                      std::string(operation.name) + ", cut at write " + std::to_string(writes) +
                          ", files left as (written 0, synced 1, all but the first write 2) " +
                          std::to_string(combination % 3) + std::to_string(combination / 3 % 3) +
                          std::to_string(combination / 9));
                if (HasFatalFailure()) {
                    return;
                }
            }
            if (finished) {
                // No file takes a table file's name before its bytes are durable.
                EXPECT_EQ(fileSystem.state.unsyncedRenames, std::vector<std::string>()) << operation.name;
                break;
            }
        }
    }
}

// A file that takes a table file's name must be durable first: a cut
// right after the rename leaves the name on the file as its last sync left
// it (the packed copy: with no records at all).
TEST(PowerCutRenameTest, TableFilesAreReplacedOnlyByDurableFiles) {
    const std::vector<Operation> operations = {
        {"packed",
         [](Table& t, Expected&) {
             t.Go(2);
             t.Delete();
             t.Pack();
         }},
        {"reindexed", [](Table& t, Expected&) { t.Reindex(); }},
        {"tag created", [](Table& t, Expected&) { t.CreateTag({"Name_tag", "UPPER(Name)", "", false, false}); }},
        {"tag removed", [](Table& t, Expected&) { t.RemoveTag("Id_tag"); }},
    };
    for (const Operation& operation : operations) {
        TempFolder folder;
        PowerCutFileSystem fileSystem;
        Expected expected;
        auto table = Table::Create(folder.Table("t"), kFields, kTags, fileSystem);
        for (int32_t id = 1; id <= 5; ++id) {
            AppendRow(*table, expected, id);
        }
        operation.run(*table, expected);
        table->Close();
        EXPECT_EQ(fileSystem.state.unsyncedRenames, std::vector<std::string>()) << operation.name;
    }
}

INSTANTIATE_TEST_SUITE_P(CacheBudgets, PowerCutTest, ::testing::Values(size_t{1024}, Table::DefaultIndexCacheBudget()));

}  // namespace
}  // namespace xbase::power_cut_test

// A walk in tag order keeps its place between steps; changes made while it
// stands on a record (an edit of its key, a delete that drops its entry,
// splits of the page it stands on) must leave it continuing from where the
// current record now is. Appended records reach the file in batches; the
// count in the header follows on flush and close, and a writer that never
// closed loses none of the appends that reached the file. A data file cut
// short by another process during a walk gives an error, never a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "FaultyFileSystem.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::FaultyFileSystem;
using test::TempFolder;

const std::vector<FieldDefinition> kWalkFields = {{"Code", 'C', 36}, {"Note", 'C', 10}};
const std::vector<TagDefinition> kWalkTags = {{"Code_tag", "Code", ".NOT. DELETED()", false, false}};

// Pages are evicted and read again while the walk goes on.
class SmallBudget {
public:
    SmallBudget() : m_saved(Table::DefaultIndexCacheBudget()) { Table::SetDefaultIndexCacheBudget(8 * 1024); }
    ~SmallBudget() { Table::SetDefaultIndexCacheBudget(m_saved); }
    SmallBudget(const SmallBudget&) = delete;
    SmallBudget& operator=(const SmallBudget&) = delete;

private:
    size_t m_saved;
};

struct WalkRow {
    std::string code;
    bool deleted = false;
};

std::string CodeOf(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", n);
    return text;
}

void AppendRow(Table& table, std::vector<WalkRow>& rows, const std::string& code) {
    table.BeginAppend();
    table.SetRaw(0, code);
    table.Commit();
    rows.push_back({code});
}

std::string Trimmed(std::string_view text) {
    std::string result(text);
    result.erase(result.find_last_not_of(' ') + 1);
    return result;
}

// The record numbers a walk from the record `from` meets next, in order,
// from the model: the entries beyond (its key, its number) in the walk's
// direction.
std::vector<uint32_t> Continuation(const std::vector<WalkRow>& rows, uint32_t from, int step) {
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].deleted) {
            entries.emplace_back(rows[i].code, i + 1);
        }
    }
    std::sort(entries.begin(), entries.end());
    const std::pair<std::string, uint32_t> start(rows[from - 1].code, from);
    std::vector<uint32_t> recnos;
    for (const auto& entry : entries) {
        if (step > 0 ? entry > start : entry < start) {
            recnos.push_back(entry.second);
        }
    }
    if (step < 0) {
        std::reverse(recnos.begin(), recnos.end());
    }
    return recnos;
}

struct WalkCase {
    const char* what;
    int step;
    // Runs while the walk stands on a record, and changes the model alike.
    std::function<void(Table&, std::vector<WalkRow>&)> change;
};

TEST(WalkCursorTest, WalkContinuesFromTheCurrentRecordAfterChanges) {
    const WalkCase cases[] = {
        {"other field edited", 1,
         [](Table& t, std::vector<WalkRow>&) {
             t.SetRaw(1, "note");
             t.Commit();
         }},
        {"own key moved later", 1,
         [](Table& t, std::vector<WalkRow>& rows) {
             t.SetRaw(0, CodeOf(250) + "x");
             t.Commit();
             rows[t.RecNo() - 1].code = CodeOf(250) + "x";
         }},
        {"own key moved earlier, walking back", -1,
         [](Table& t, std::vector<WalkRow>& rows) {
             t.SetRaw(0, CodeOf(20) + "x");
             t.Commit();
             rows[t.RecNo() - 1].code = CodeOf(20) + "x";
         }},
        {"current entry deleted", 1,
         [](Table& t, std::vector<WalkRow>& rows) {
             ASSERT_TRUE(t.Delete());
             rows[t.RecNo() - 1].deleted = true;
         }},
        {"current entry deleted, walking back", -1,
         [](Table& t, std::vector<WalkRow>& rows) {
             ASSERT_TRUE(t.Delete());
             rows[t.RecNo() - 1].deleted = true;
         }},
        {"next entries deleted elsewhere", 1,
         [](Table& t, std::vector<WalkRow>& rows) {
             const uint32_t here = t.RecNo();
             for (uint32_t recno : Continuation(rows, here, 1)) {
                 if (rows[recno - 1].code > CodeOf(180)) {
                     break;
                 }
                 ASSERT_TRUE(t.Go(recno));
                 ASSERT_TRUE(t.Delete());
                 rows[recno - 1].deleted = true;
             }
             ASSERT_TRUE(t.Go(here));
         }},
        {"page split by keys right after the current one", 1,
         [](Table& t, std::vector<WalkRow>& rows) {
             const uint32_t here = t.RecNo();
             const std::string code = Trimmed(t.GetRaw(0));
             for (int i = 0; i < 120; ++i) {
                 AppendRow(t, rows, code + "-" + CodeOf(i));
             }
             ASSERT_TRUE(t.Go(here));
         }},
        {"page split by keys right before the current one, walking back", -1,
         [](Table& t, std::vector<WalkRow>& rows) {
             const uint32_t here = t.RecNo();
             const std::string code = Trimmed(t.GetRaw(0));
             const int before = std::stoi(code.substr(1)) - 1;
             for (int i = 0; i < 120; ++i) {
                 AppendRow(t, rows, CodeOf(before) + "-" + CodeOf(i));
             }
             ASSERT_TRUE(t.Go(here));
         }},
        {"recalled records reappear ahead", 1,
         [](Table& t, std::vector<WalkRow>& rows) {
             const uint32_t here = t.RecNo();
             for (uint32_t recno = 1; recno <= rows.size(); ++recno) {
                 if (rows[recno - 1].deleted) {
                     ASSERT_TRUE(t.Go(recno));
                     ASSERT_TRUE(t.Recall());
                     rows[recno - 1].deleted = false;
                 }
             }
             ASSERT_TRUE(t.Go(here));
         }},
    };
    SmallBudget budget;
    for (const WalkCase& c : cases) {
        TempFolder folder;
        std::vector<WalkRow> rows;
        auto table = Table::Create(folder.Table("t"), kWalkFields, kWalkTags);
        // Record order differs from key order; every seventh is deleted.
        for (int i = 0; i < 300; ++i) {
            AppendRow(*table, rows, CodeOf((i * 97) % 300));
        }
        for (uint32_t recno = 7; recno <= rows.size(); recno += 7) {
            ASSERT_TRUE(table->Go(recno));
            ASSERT_TRUE(table->Delete());
            rows[recno - 1].deleted = true;
        }
        table->SelectTag("Code_tag");
        ASSERT_TRUE(c.step > 0 ? table->Top() : table->Bottom()) << c.what;
        for (int i = 0; i < 120; ++i) {
            ASSERT_TRUE(table->Skip(c.step)) << c.what;
        }
        c.change(*table, rows);
        ASSERT_FALSE(HasFatalFailure()) << c.what;
        const std::vector<uint32_t> expected = Continuation(rows, table->RecNo(), c.step);
        std::vector<uint32_t> walked;
        while (table->Skip(c.step) && walked.size() <= rows.size()) {
            walked.push_back(table->RecNo());
        }
        EXPECT_EQ(walked, expected) << c.what;
        EXPECT_EQ(table->Repairs(), "") << c.what;
    }
}

uint32_t StoredCount(const TableFiles& files) {
    return LoadLe32(test::ReadBytes(files.data).data() + 4);
}

TEST(WalkCursorTest, AppendsWriteTheCountOnFlushAndSurviveAWriterThatNeverClosed) {
    TempFolder folder;
    FaultyFileSystem fileSystem;
    std::vector<WalkRow> rows;
    // A budget this small writes gathered records out at every append, so
    // that records reach the file while their count does not.
    const size_t saved = Table::DefaultIndexCacheBudget();
    Table::SetDefaultIndexCacheBudget(1);
    {
        auto table = Table::Create(folder.Table("t"), kWalkFields, kWalkTags, fileSystem);
        for (int i = 0; i < 40; ++i) {
            AppendRow(*table, rows, CodeOf((i * 13) % 40));
        }
        table->Flush();
        EXPECT_EQ(StoredCount(folder.Table("t")), 40u);
        for (int i = 40; i < 55; ++i) {
            AppendRow(*table, rows, CodeOf(i));
        }
        // The process ends here: nothing more reaches the files.
        fileSystem.state.dead = true;
    }
    Table::SetDefaultIndexCacheBudget(saved);
    EXPECT_EQ(StoredCount(folder.Table("t")), 40u);
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        auto table = Table::Open(folder.Table("t"), mode);
        EXPECT_EQ(table->RecordCount(), 55u);
        EXPECT_NE(table->Repairs().find("15 records appended after the last written record count kept"),
                  std::string::npos)
            << table->Repairs();
        table->SelectTag("Code_tag");
        uint32_t walked = 0;
        for (bool ok = table->Top(); ok && walked <= 55; ok = table->Skip()) {
            ++walked;
        }
        EXPECT_EQ(walked, 55u);
    }
    // The writable open wrote the count.
    EXPECT_EQ(StoredCount(folder.Table("t")), 55u);
}

TEST(WalkCursorTest, BytesAfterTheCountOfACleanlyClosedTableAreStillCutOff) {
    TempFolder folder;
    std::vector<WalkRow> rows;
    {
        auto table = Table::Create(folder.Table("t"), kWalkFields, kWalkTags);
        for (int i = 0; i < 5; ++i) {
            AppendRow(*table, rows, CodeOf(i));
        }
    }
    std::vector<uint8_t> bytes = test::ReadBytes(folder.Table("t").data);
    const size_t recordLength = 1 + 36 + 10;
    bytes.insert(bytes.end(), bytes.end() - recordLength, bytes.end());
    test::WriteBytes(folder.Table("t").data, bytes);
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
    EXPECT_EQ(table->RecordCount(), 5u);
}

TEST(WalkCursorTest, AWalkOverADataFileCutByAnotherProcessEndsInAnError) {
    TempFolder folder;
    {
        auto table = Table::Create(folder.Table("t"), kWalkFields, kWalkTags);
        std::vector<WalkRow> rows;
        for (int i = 0; i < 3000; ++i) {
            AppendRow(*table, rows, CodeOf((i * 7919) % 3001));
        }
    }
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    table->SelectTag("Code_tag");
    ASSERT_TRUE(table->Top());
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(table->Skip());
    }
    const size_t header = LoadLe16(test::ReadBytes(folder.File("t.d")).data() + 8);
    std::filesystem::resize_file(folder.File("t.d"), header + 10 * (1 + 36 + 10));
    bool failed = false;
    for (int i = 0; i < 3000 && !failed; ++i) {
        try {
            table->Skip();
        } catch (const EngineError& e) {
            EXPECT_EQ(e.Error(), ErrorCode::DataCorrupt) << e.what();
            EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace xbase

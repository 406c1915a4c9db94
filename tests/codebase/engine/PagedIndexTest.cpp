// Tags as B-trees read and changed page by page through a page cache far
// smaller than the index: opens read no pages, seeks read their path,
// random edits keep every tag equal to a model (and readable by
// XBase::Index), and a crash in any write of a page split leaves tags that
// agree with the data after the next open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "FaultyFileSystem.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::FaultyFileSystem;
using test::RunProgram;
using test::TempFolder;

// The three kinds of keys of the service's tables: a 4-byte integer, a
// 36-byte text and a 100-byte text.
const std::vector<FieldDefinition> kPagedFields = {{"Id", 'I', 0}, {"Code", 'C', 36}, {"Text", 'C', 100}};
// Code_tag leaves deleted records out and Text_desc walks upper-cased Text in descending order;
// PagedExpected and PagedCheck refer to the three tags by their positions 0, 1 and 2.
const std::vector<TagDefinition> kPagedTags = {
    {"Id_tag", "ASCEND(Id)", "", false, false},
    {"Code_tag", "Code", ".NOT. DELETED()", false, false},
    {"Text_desc", "UPPER(Text)", "", false, true},
};

// Sets the page budget of the tables opened in a scope.
class PagedBudget {
public:
    // Saves the default budget and restores it in the destructor; copying is deleted, so the saved
    // value is restored exactly once.
    explicit PagedBudget(size_t bytes) : m_saved(Table::DefaultIndexCacheBudget()) {
        Table::SetDefaultIndexCacheBudget(bytes);
    }
    ~PagedBudget() { Table::SetDefaultIndexCacheBudget(m_saved); }
    PagedBudget(const PagedBudget&) = delete;
    PagedBudget& operator=(const PagedBudget&) = delete;

private:
    size_t m_saved;
};

struct PagedRow {
    int32_t id;
    std::string code;
    std::string text;
    bool deleted = false;
};

std::string PagedUpper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char keeps std::toupper defined for bytes above 127.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Long shared prefixes and varied lengths, as account codes and texts have.
PagedRow RandomRow(std::mt19937& random) {
    const auto number = [&](uint32_t n) { return std::to_string(random() % n); };
    PagedRow row;
    // Ids lie from -10000 to 9999 and may repeat, which no paged tag forbids.
    row.id = static_cast<int32_t>(random() % 20000) - 10000;
    row.code = "ACCOUNT-" + number(5000) + "-" + number(10);
    row.text = (random() % 2 ? "statistics history of account " : "Statistics of node ") + number(3000) +
               std::string(random() % 40, 'x');
    return row;
}

// The record numbers a tag walks, from the rows.
std::vector<uint32_t> PagedExpected(const std::vector<PagedRow>& rows, int tag) {
    // Tuples sort by key and then by record number, so equal keys are expected in record order;
    // for tag 2 the whole list is reversed. Example: equal texts in records 3 and 8 sort as 3, 8
    // and are expected as 8, 3.
    std::vector<std::tuple<int64_t, std::string, uint32_t>> keys;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const PagedRow& row = rows[i];
        if (tag == 0) {
            keys.emplace_back(row.id, "", i + 1);
        } else if (tag == 1 && !row.deleted) {
            std::string code = row.code;
            // Codes are padded with blanks to the 36-byte field width, as the stored keys are, so
            // a short code sorts as its stored form does.
            code.resize(36, ' ');
            keys.emplace_back(0, code, i + 1);
        } else if (tag == 2) {
            std::string text = PagedUpper(row.text);
            text.resize(100, ' ');
            keys.emplace_back(0, text, i + 1);
        }
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> recnos;
    for (const auto& key : keys) {
        recnos.push_back(std::get<2>(key));
    }
    if (tag == 2) {
        std::reverse(recnos.begin(), recnos.end());
    }
    return recnos;
}

std::vector<uint32_t> PagedWalk(Table& table, int step) {
    std::vector<uint32_t> walked;
    // The walk stops once it holds one more entry than there are records, so a cycle fails the
    // comparison instead of hanging; a backward walk is reversed to compare with the forward one.
    for (bool ok = step > 0 ? table.Top() : table.Bottom(); ok && walked.size() <= table.RecordCount();
         ok = table.Skip(step)) {
        walked.push_back(table.RecNo());
    }
    if (step < 0) {
        std::reverse(walked.begin(), walked.end());
    }
    return walked;
}

void PagedCheck(Table& table, const std::vector<PagedRow>& rows, const std::string& label) {
    // Checks every tag in both directions against the model, then selects no tag so the caller
    // sees record order again.
    ASSERT_EQ(table.RecordCount(), rows.size()) << label;
    for (int tag = 0; tag < 3; ++tag) {
        table.SelectTag(kPagedTags[static_cast<size_t>(tag)].name);
        const std::vector<uint32_t> walked = PagedWalk(table, 1);
        ASSERT_EQ(walked, PagedExpected(rows, tag)) << label << " tag " << tag;
        ASSERT_EQ(PagedWalk(table, -1), walked) << label << " tag " << tag;
    }
    table.SelectTag("");
}

void PagedAppend(Table& table, const PagedRow& row) {
    table.BeginAppend();
    table.SetInteger(0, row.id);
    table.SetRaw(1, row.code);
    table.SetRaw(2, row.text);
    table.Commit();
}

std::vector<PagedRow> PagedReadAll(Table& table) {
    std::vector<PagedRow> rows;
    // With no tag, rows come in record order, deleted ones included, so they line up with the
    // model row by row.
    table.SelectTag("");
    for (bool ok = table.Top(); ok; ok = table.Skip()) {
        PagedRow row;
        row.id = static_cast<int32_t>(table.GetInteger(0));
        row.code = std::string(table.GetRaw(1));
        row.text = std::string(table.GetRaw(2));
        row.deleted = table.IsDeleted();
        rows.push_back(row);
    }
    return rows;
}

// Stored rows against written ones (stored texts are blank-padded).
bool PagedSame(const std::vector<PagedRow>& stored, const std::vector<PagedRow>& written) {
    // The written rows are padded to the field widths before the comparison; Ids and delete flags
    // must match exactly.
    if (stored.size() != written.size()) {
        return false;
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        std::string code = written[i].code;
        code.resize(36, ' ');
        std::string text = written[i].text;
        text.resize(100, ' ');
        if (stored[i].id != written[i].id || stored[i].code != code || stored[i].text != text ||
            stored[i].deleted != written[i].deleted) {
            return false;
        }
    }
    return true;
}

std::vector<PagedRow> PagedFill(const TableFiles& files, size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<PagedRow> rows;
    // The tags exist from creation, so each append updates them; the table closes when it goes out
    // of scope on return.
    auto table = Table::Create(files, kPagedFields, kPagedTags);
    for (size_t i = 0; i < count; ++i) {
        rows.push_back(RandomRow(random));
        PagedAppend(*table, rows.back());
    }
    return rows;
}

TEST(PagedIndexTest, OpenReadsNoPagesAndASeekOnlyItsPath) {
    // A 16 KiB cache against an index of over 128 KiB forces pages to be read as needed.
    const PagedBudget budget(16 * 1024);
    TempFolder folder;
    const std::vector<PagedRow> rows = PagedFill(folder.Table("t"), 3000, 5);
    ASSERT_GT(std::filesystem::file_size(folder.File("t.x")), 8u * 16 * 1024) << "the index must dwarf the cache";
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        auto table = Table::Open(folder.Table("t"), mode);
        EXPECT_EQ(table->Repairs(), "");
        // The open itself reads no index pages.
        EXPECT_EQ(table->IndexPagesRead(), 0u);
        table->SelectTag("Text_desc");
        std::string key = PagedUpper(rows[1234].text);
        EXPECT_EQ(table->Seek(key), SeekResult::Found);
        // Root to leaf of a tree of 100-byte keys, four entries a page.
        const size_t pathPages = table->IndexPagesRead();
        EXPECT_GT(pathPages, 3u);
        EXPECT_LT(pathPages, 12u);
        table->SelectTag("Id_tag");
        table->Top();
        // Going to the top of another tag adds fewer than six page reads.
        EXPECT_LT(table->IndexPagesRead(), pathPages + 6);
        PagedCheck(*table, rows, "walks");
    }
}

// Debian's XBase::Index lists each tag's entries as our walk does.
void ExpectXBaseIndexAgrees(const TempFolder& folder, Table& table) {
    // The Perl module is given a copy of the index under a .cdx name, overwriting any earlier
    // copy.
    std::filesystem::copy_file(folder.File("t.x"), folder.File("t.cdx"), std::filesystem::copy_options::overwrite_existing);
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print \"$recno\\n\"; }\n";
    for (const TagDefinition& tag : kPagedTags) {
        std::vector<uint32_t> ours;
        // Our entries are reversed for a descending tag before they are compared with the module's
        // listing.
        table.ForEachEntry(tag.name, [&](const std::string&, uint32_t recno) { ours.push_back(recno); });
        if (tag.descending) {
            std::reverse(ours.begin(), ours.end());
        }
        int exitCode = -1;
        const std::string output =
            RunProgram({"perl", "-e", script, folder.File("t.cdx"), table.StoredTagName(tag.name)}, &exitCode);
        // A non-zero exit means perl or the module failed; its output is shown with the failure.
        ASSERT_EQ(exitCode, 0) << tag.name << output;
        std::vector<uint32_t> theirs;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            theirs.push_back(static_cast<uint32_t>(std::stoul(line)));
        }
        EXPECT_EQ(theirs, ours) << tag.name;
    }
}

TEST(PagedIndexTest, LargeTablesWithASmallCacheFollowRandomEdits) {
    const PagedBudget budget(16 * 1024);
    for (uint32_t seed : {11u, 12u}) {
        TempFolder folder;
        std::vector<PagedRow> rows = PagedFill(folder.Table("t"), 1500, seed);
        std::mt19937 random(seed);
        const auto pick = [&](size_t n) { return static_cast<uint32_t>(random() % n); };
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
        // Of each 100 action values, 35 append, 35 modify, 18 delete, 10 recall, one reopens and
        // one packs; each action is mirrored in rows.
        for (int step = 0; step < 2500; ++step) {
            const uint32_t action = pick(100);
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            if (action < 35) {
                rows.push_back(RandomRow(random));
                PagedAppend(*table, rows.back());
            } else if (action < 70) {
                const uint32_t recno = pick(rows.size()) + 1;
                ASSERT_TRUE(table->Go(recno));
                PagedRow changed = RandomRow(random);
                // A modification keeps the delete flag, and one time in three it also keeps the
                // code, so Code_tag's key stays while the other keys move.
                changed.deleted = rows[recno - 1].deleted;
                if (pick(3) == 0) {
                    changed.code = rows[recno - 1].code;
                }
                table->SetInteger(0, changed.id);
                table->SetRaw(1, changed.code);
                table->SetRaw(2, changed.text);
                table->Commit();
                rows[recno - 1] = changed;
            } else if (action < 88) {
                const uint32_t recno = pick(rows.size()) + 1;
                ASSERT_TRUE(table->Go(recno));
                // Delete returns true only for a record not yet deleted, and Recall below only for
                // a deleted one.
                ASSERT_EQ(table->Delete(), !rows[recno - 1].deleted) << label;
                rows[recno - 1].deleted = true;
            } else if (action < 98) {
                const uint32_t recno = pick(rows.size()) + 1;
                ASSERT_TRUE(table->Go(recno));
                ASSERT_EQ(table->Recall(), rows[recno - 1].deleted) << label;
                rows[recno - 1].deleted = false;
            } else if (action < 99) {
                table->Close();
                table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
                ASSERT_EQ(table->Repairs(), "") << label;
            } else {
                table->Pack();
                // Pack drops deleted records and renumbers the rest in order, which erase_if
                // mirrors on the model.
                std::erase_if(rows, [](const PagedRow& r) { return r.deleted; });
            }
            // Full checks run at steps 0, 500, 1000, 1500 and 2000, and once more at the end.
            if (step % 500 == 0) {
                PagedCheck(*table, rows, label);
            }
        }
        PagedCheck(*table, rows, "end");
        table->Close();
        table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
        ASSERT_EQ(table->Repairs(), "");
        PagedCheck(*table, rows, "reopened");
        // Finally the Perl module must read each tag in the same order from the same file.
        ExpectXBaseIndexAgrees(folder, *table);
    }
}

// Appends into a table much larger than the cache wait and then reach the
// tags in one sorted sweep, which reads the pages ahead of it level by
// level: with a cache that reads two pages ahead and one that reads many,
// every tag then walks as the rows say, also after a reopen.
TEST(PagedIndexTest, HeldBackAppendsReachEveryTagOfALargeTable) {
    const struct {
        size_t budget;
        size_t appends;
    } cases[] = {{16 * 1024, 300}, {256 * 1024, 1500}};
    for (const auto& c : cases) {
        const std::string label = "budget " + std::to_string(c.budget);
        const PagedBudget budget(c.budget);
        TempFolder folder;
        std::vector<PagedRow> rows = PagedFill(folder.Table("t"), 1200, 21);
        std::mt19937 random(22);
        {
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
            for (size_t i = 0; i < c.appends; ++i) {
                rows.push_back(RandomRow(random));
                PagedAppend(*table, rows.back());
            }
            // Checked once before the close, while appends may still be held back, and again after
            // a reopen.
            PagedCheck(*table, rows, label);
            table->Close();
        }
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
        ASSERT_EQ(table->Repairs(), "") << label;
        PagedCheck(*table, rows, label + " reopened");
    }
}

// A table whose trees are full on every level (64 records of 100-byte
// keys: leaves of four, interior pages of four) gets one more entry: the
// leaf, its parent and the root split. Every write of that change, the
// pages and the close, is cut in turn.
TEST(PagedIndexTest, CrashAtEveryWriteOfAPageSplitLeavesTagsThatAgreeWithTheData) {
    const PagedBudget budget(1);  // every page leaves the cache after each operation
    struct Case {
        const char* name;
        std::function<void(Table&, std::vector<PagedRow>&)> run;
    };
    // make(3) gives Id 30, code "C00030" and the text "text C00030" followed by 80 y's, so keys
    // grow with i in every tag.
    const auto make = [](int i) {
        char code[16];
        std::snprintf(code, sizeof code, "C%05d", i * 10);
        return PagedRow{i * 10, code, "text " + std::string(code) + std::string(80, 'y')};
    };
    const Case cases[] = {
        {"append after the last key", [&](Table& t, std::vector<PagedRow>& rows) {
             rows.push_back(make(1000));
             PagedAppend(t, rows.back());
         }},
        {"insert in the middle", [&](Table& t, std::vector<PagedRow>& rows) {
             // Id 305 and code C00305 fall between record 31 (C00300) and record 32 (C00310).
             PagedRow row = make(31);
             row.id = 305;
             row.code = "C00305";
             row.text = "text C00305" + std::string(80, 'y');
             rows.push_back(row);
             PagedAppend(t, row);
         }},
        {"modify moving keys", [&](Table& t, std::vector<PagedRow>& rows) {
             // Record 7 gets keys that move to the front of each tag: Id -5, code "A", and "ZZZ",
             // which leads the descending text tag.
             t.Go(7);
             rows[6].id = -5;
             rows[6].code = "A";
             rows[6].text = "zzz";
             t.SetInteger(0, -5);
             t.SetRaw(1, "A");
             t.SetRaw(2, "zzz");
             t.Commit();
         }},
        {"delete out of a filter", [&](Table& t, std::vector<PagedRow>& rows) {
             // Deleting record 64 takes it out of Code_tag's filter and leaves the other tags as
             // they are.
             t.Go(64);
             t.Delete();
             rows[63].deleted = true;
         }},
    };
    for (const Case& c : cases) {
        // For writes = 0, 1, 2 and so on, that many writes go through, the next is cut in half and
        // all later ones fail, until the edit and the close run to the end; 400 bounds the search.
        for (int64_t writes = 0;; ++writes) {
            ASSERT_LT(writes, 400) << c.name;
            TempFolder folder;
            FaultyFileSystem fileSystem;
            std::vector<PagedRow> before;
            {
                auto table = Table::Create(folder.Table("t"), kPagedFields, {}, fileSystem);
                for (int i = 0; i < 64; ++i) {
                    before.push_back(make(i));
                    PagedAppend(*table, before.back());
                }
                // Bulk-built trees: every page full.
                for (const TagDefinition& tag : kPagedTags) {
                    table->CreateTag(tag);
                }
            }
            std::vector<PagedRow> after = before;
            bool finished = false;
            {
                auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite, fileSystem);
                // The count starts only after the open, so filling, tagging and opening are never
                // cut; with writes 0 the edit's first write is the one written in half.
                fileSystem.state.writesLeft = writes;
                try {
                    c.run(*table, after);
                    table->Close();
                    finished = true;
                } catch (const EngineError&) {
                    // Marks the file system dead, so anything the table writes while it is
                    // destroyed fails as well, as after a power loss.
                    fileSystem.state.dead = true;
                }
            }
            // Reopened on the default file system, as after a restart.
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
            const std::string label = std::string(c.name) + ", cut in write " + std::to_string(writes);
            // The edit is there whole or not at all; the tags follow the data.
            const std::vector<PagedRow> stored = PagedReadAll(*table);
            // The data holds the edit whole or not at all, and a run that finished must hold it.
            ASSERT_TRUE(PagedSame(stored, before) || PagedSame(stored, after)) << label;
            ASSERT_TRUE(!finished || PagedSame(stored, after)) << label;
            // The tags are checked against whichever model the data matches.
            const std::vector<PagedRow>& rows = PagedSame(stored, after) ? after : before;
            PagedCheck(*table, rows, label);
            if (finished) {
                // The first run that finishes must need no repair, and it ends this case.
                ASSERT_EQ(table->Repairs(), "") << label;
                break;
            }
        }
    }
}

}  // namespace
}  // namespace xbase

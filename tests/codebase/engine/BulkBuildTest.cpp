// Bulk builds: keys sorted within a memory budget (sorted runs in a scratch
// file, merged on the way out) and trees laid out front to back; a rebuild
// with a budget far below the keys' size gives the same tags as one that
// sorts everything in memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/EntrySorter.h"
#include "codebase/engine/Table.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/ScopedVariable.h"

namespace xbase {
namespace {

using test::TempFolder;

TEST(BulkBuildTest, SorterGivesEveryEntryInOrderWithAndWithoutRuns) {
    struct Case {
        size_t count;
        uint16_t keyLength;
        size_t budget;
        bool spills;
    };
    const Case cases[] = {
        {0, 4, 1 << 20, false},   {1, 4, 1 << 20, false},       {5000, 4, 1 << 20, false},
        {20000, 4, 1, true},      {9000, 100, 1, true},         {70000, 36, 64 * 1024, true},
    };
    for (const Case& c : cases) {
        std::mt19937 random(static_cast<uint32_t>(c.count + c.keyLength));
        int scratchFiles = 0;
        EntrySorter sorter(c.keyLength, c.budget, [&] {
            ++scratchFiles;
            return MakeMemoryFile("scratch");
        });
        std::vector<std::pair<std::string, uint32_t>> expected;
        for (size_t i = 0; i < c.count; ++i) {
            // Few distinct keys, so that equal keys meet across runs.
            std::string key(c.keyLength, ' ');
            key[0] = static_cast<char>('A' + random() % 20);
            key[c.keyLength - 1] = static_cast<char>(random() % 256);
            const uint32_t recno = static_cast<uint32_t>(i + 1);
            expected.emplace_back(key, recno);
            sorter.Add(key, recno);
        }
        sorter.Finish();
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::string, uint32_t>> sorted;
        std::string key;
        uint32_t recno = 0;
        while (sorter.Next(key, recno)) {
            sorted.emplace_back(key, recno);
        }
        EXPECT_EQ(sorted, expected) << c.count << " entries of " << c.keyLength;
        EXPECT_EQ(sorter.Runs() > 1, c.spills) << c.count << " entries of " << c.keyLength;
        EXPECT_EQ(scratchFiles, c.spills ? 1 : 0);
    }
}

// The same table reindexed with a budget of a page and with a roomy one:
// the index files are the same bytes, and walks agree.
TEST(BulkBuildTest, ReindexWithinASmallBudgetWritesTheSameIndex) {
    TempFolder folder;
    const std::vector<TagDefinition> tags = {{"Id_tag", "ASCEND(Id)", "", true, false},
                                             {"Text_tag", "UPPER(Text)", ".NOT. DELETED()", false, false},
                                             {"Text_desc", "Text", "", false, true}};
    std::mt19937 random(3);
    {
        auto table = Table::Create(folder.Table("t"), {{"Id", 'I', 0}, {"Text", 'C', 100}}, {});
        for (int i = 0; i < 6000; ++i) {
            table->BeginAppend();
            table->SetInteger(0, static_cast<int64_t>(random() % 5000));  // repeats: the unique tag leaves some out
            table->SetRaw(1, "history of account " + std::to_string(random() % 700) + std::string(random() % 50, 'q'));
            table->Commit();
            if (i % 7 == 0) {
                table->Delete();
            }
        }
        for (const TagDefinition& tag : tags) {
            try {
                table->CreateTag(tag);
            } catch (const EngineError& e) {
                // Repeated ids: a unique tag cannot be created over them.
                EXPECT_EQ(e.Error(), ErrorCode::DuplicateKey);
            }
        }
        EXPECT_FALSE(table->HasTag("Id_tag"));
        EXPECT_TRUE(table->HasTag("Text_tag"));
    }
    std::vector<std::vector<uint8_t>> built;
    std::vector<std::vector<uint32_t>> walks;
    for (size_t budget : {size_t{1}, size_t{64} << 20}) {
        const size_t saved = Table::DefaultIndexCacheBudget();
        Table::SetDefaultIndexCacheBudget(budget);
        {
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
            table->Reindex();
            std::vector<uint32_t> walk;
            for (const char* tag : {"Text_tag", "Text_desc"}) {
                table->ForEachEntry(tag, [&](const std::string&, uint32_t recno) { walk.push_back(recno); });
            }
            walks.push_back(walk);
        }
        Table::SetDefaultIndexCacheBudget(saved);
        std::vector<uint8_t> bytes = test::ReadBytes(folder.File("t.x"));
        // Our mark (with the data file's time and the checksum, which only
        // small budgets leave out) may differ.
        std::fill(bytes.begin() + 16, bytes.begin() + 56, 0);
        built.push_back(bytes);
    }
    EXPECT_EQ(walks[0].size(), 6000u + 6000u - 6000u / 7 - 1);
    EXPECT_EQ(walks[0], walks[1]);
    EXPECT_EQ(built[0], built[1]);
}

// A read-only open of a table whose index is stale builds its index
// outside the table's folder (which it must not change) and leaves no file
// behind; the budget keeps the sort in runs. Its scratch files in the
// temporary folder, which every user may write into, have no name there:
// links planted under any name the build could pick are not followed.
TEST(BulkBuildTest, ReadOnlyRebuildLeavesTheFolderAlone) {
    TempFolder folder;
    {
        auto table = Table::Create(folder.Table("t"), {{"Text", 'C', 60}}, {{"Text_tag", "Text", "", false, false}});
        for (int i = 0; i < 3000; ++i) {
            table->BeginAppend();
            table->SetRaw(0, "row " + std::to_string((i * 7919) % 3001));
            table->Commit();
        }
    }
    std::vector<uint8_t> index = test::ReadBytes(folder.File("t.x"));
    index[16 + 4] = 1;  // left open for writing
    test::WriteBytes(folder.File("t.x"), index);
    const auto listing = [](const std::filesystem::path& path) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing(folder.Path());
    TempFolder temporary;
    const testsupport::ScopedTemporaryFolder scoped(temporary.Path());
    TempFolder elsewhere;
    const std::string victim = elsewhere.File("victim");
    test::WriteBytes(victim, {'k', 'e', 'p', 't'});
    for (int counter = 1; counter <= 300; ++counter) {
        std::filesystem::create_symlink(
            victim, temporary.File("xbase-" + std::to_string(::getpid()) + "-" + std::to_string(counter) + "-t.x"));
    }
    const std::vector<std::string> planted = listing(temporary.Path());
    const auto ours = [&] { return listing(temporary.Path()) == planted; };
    const size_t saved = Table::DefaultIndexCacheBudget();
    Table::SetDefaultIndexCacheBudget(1);
    {
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
        EXPECT_NE(table->Repairs().find("left open for writing"), std::string::npos) << table->Repairs();
        table->SelectTag("Text_tag");
        std::string previous;
        int walked = 0;
        for (bool ok = table->Top(); ok; ok = table->Skip()) {
            const std::string text(table->GetRaw(0));
            EXPECT_LE(previous, text);
            previous = text;
            ++walked;
        }
        EXPECT_EQ(walked, 3000);
        EXPECT_EQ(table->Seek("row 1234"), SeekResult::Found);
    }
    Table::SetDefaultIndexCacheBudget(saved);
    EXPECT_EQ(listing(folder.Path()), before);
    EXPECT_EQ(test::ReadBytes(folder.File("t.x")), index);
    EXPECT_TRUE(ours());
    EXPECT_EQ(test::ReadBytes(victim), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
}

}  // namespace
}  // namespace xbase

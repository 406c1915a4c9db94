// Walks in tag order read the records of their next steps together, and
// ReadRecords reads records in any order in few reads: each record must
// come back as ReadRecord gives it (from the file or not yet written), and
// a walk must see a record as it is when it gets there, not as it was when
// it was read ahead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/DataFile.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"
#include "tests/support/MemoryFileSystem.h"

namespace xbase {
namespace {

using test::TempFolder;

const std::vector<FieldDefinition> kAheadFields = {{"Code", 'C', 12}, {"Note", 'C', 100}};
const std::vector<TagDefinition> kAheadTags = {{"Code_tag", "Code", "", false, false}};

std::string AheadCode(uint32_t n) {
    return "C" + std::to_string((n * 7919u) % 100003u);
}

// records in the file, then `gathered` more appended and not yet written.
std::unique_ptr<DataFile> MakeData(IFileSystem& fileSystem, const TableFiles& files, uint32_t records,
                                   uint32_t gathered) {
    {
        auto table = Table::Create(files, kAheadFields, kAheadTags, fileSystem);
        for (uint32_t i = 1; i <= records; ++i) {
            table->BeginAppend();
            table->SetRaw(0, AheadCode(i));
            table->SetRaw(1, "note " + std::to_string(i));
            table->Commit();
        }
        table->Close();
    }
    auto data = DataFile::Open(fileSystem.Open(files.data, true), true);
    std::vector<uint8_t> record(data->RecordLength(), ' ');
    for (uint32_t i = 1; i <= gathered; ++i) {
        record[1] = static_cast<uint8_t>('a' + i % 26);
        data->AppendRecord(record.data());
    }
    return data;
}

TEST(ReadAheadTest, RecordsReadTogetherMatchRecordsReadOneByOne) {
    constexpr uint32_t kInFile = 3000;
    constexpr uint32_t kGathered = 40;
    std::vector<uint32_t> scattered;
    for (uint32_t i = 0; i < 500; ++i) {
        scattered.push_back((i * 2654435761u) % kInFile + 1);
    }
    std::vector<uint32_t> alternate;  // more pieces than one read takes
    for (uint32_t recno = 1; recno <= kInFile; recno += 2) {
        alternate.push_back(recno);
    }
    struct Case {
        const char* what;
        std::vector<uint32_t> recnos;
    };
    const Case cases[] = {
        {"none", {}},
        {"one", {17}},
        {"out of file order, repeats included", scattered},
        {"neighbours, backwards and repeated", {9, 8, 7, 7, 6, 8, 2999, 3000}},
        {"far apart (no shared read)", {1, kInFile, kInFile / 2}},
        {"every other record", alternate},
        {"not yet written among written", {kInFile + 3, 5, kInFile + kGathered, kInFile, kInFile + 1, 4}},
    };
    MemoryFileSystem memory;
    struct System {
        const char* name;
        IFileSystem& fileSystem;
    };
    for (const System& system : {System{"files", DefaultFileSystem()}, System{"memory", memory}}) {
        TempFolder folder;
        auto data = MakeData(system.fileSystem, folder.Table("t"), kInFile, kGathered);
        const size_t length = data->RecordLength();
        for (const Case& c : cases) {
            std::vector<uint8_t> together(c.recnos.size() * length, 0);
            data->ReadRecords(c.recnos.data(), c.recnos.size(), together.data());
            for (size_t i = 0; i < c.recnos.size(); ++i) {
                std::vector<uint8_t> alone(length);
                data->ReadRecord(c.recnos[i], alone.data());
                ASSERT_EQ(std::vector<uint8_t>(together.begin() + i * length, together.begin() + (i + 1) * length), alone)
                    << system.name << ", " << c.what << ": record " << c.recnos[i];
            }
        }
        const uint32_t beyond[] = {3, kInFile + kGathered + 1};
        std::vector<uint8_t> out(2 * length);
        EXPECT_THROW(data->ReadRecords(beyond, 2, out.data()), EngineError) << system.name;
    }
}

TEST(ReadAheadTest, RecordsOfAFileCutShortFailNamingTheRecord) {
    TempFolder folder;
    auto data = MakeData(DefaultFileSystem(), folder.Table("t"), 2000, 0);
    std::filesystem::resize_file(folder.Table("t").data, data->HeaderLength() + 1000u * data->RecordLength() + 5);
    const uint32_t recnos[] = {1500, 3, 999, 1700};
    std::vector<uint8_t> out(4 * data->RecordLength());
    try {
        data->ReadRecords(recnos, 4, out.data());
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.Error(), ErrorCode::DataCorrupt) << e.what();
        EXPECT_NE(std::string(e.what()).find("record 1500 is cut short"), std::string::npos) << e.what();
    }
}

// A record with a damaged deletion mark fails the batch read ahead of it;
// the walk must still reach every record before it and fail on that one.
TEST(ReadAheadTest, AWalkFailsOnADamagedRecordAfterEveryRecordBeforeIt) {
    TempFolder folder;
    constexpr uint32_t kDamaged = 1234;
    {
        auto data = MakeData(DefaultFileSystem(), folder.Table("t"), 2000, 0);
        const uint8_t bad = 'X';
        data->File().Write(data->HeaderLength() + (kDamaged - 1) * uint64_t{data->RecordLength()}, &bad, 1);
    }
    size_t before = 0;
    for (uint32_t n = 1; n <= 2000; ++n) {
        before += AheadCode(n) < AheadCode(kDamaged);
    }
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    table->SelectTag("Code_tag");
    ASSERT_TRUE(table->Top());
    size_t walked = 1;
    try {
        while (table->Skip() && walked <= 2000) {
            ++walked;
        }
        FAIL() << "no error after " << walked << " records";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.Error(), ErrorCode::DataCorrupt) << e.what();
        EXPECT_NE(std::string(e.what()).find("record 1234 has an invalid deletion mark"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(walked, before);
}

// The walk stands half way; every record ahead gets a new note (records it
// may have read ahead already); the rest of the walk must show the new notes.
TEST(ReadAheadTest, AWalkSeesRecordsChangedAheadOfIt) {
    for (const int step : {1, -1}) {
        TempFolder folder;
        MakeData(DefaultFileSystem(), folder.Table("t"), 2000, 0);
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
        table->SelectTag("Code_tag");
        ASSERT_TRUE(step > 0 ? table->Top() : table->Bottom());
        std::vector<uint32_t> seen{table->RecNo()};
        for (int i = 0; i < 999; ++i) {
            ASSERT_TRUE(table->Skip(step));
            seen.push_back(table->RecNo());
        }
        const uint32_t here = table->RecNo();
        std::vector<bool> walked(2001, false);
        for (const uint32_t recno : seen) {
            walked[recno] = true;
        }
        for (uint32_t recno = 1; recno <= 2000; ++recno) {
            if (!walked[recno]) {
                ASSERT_TRUE(table->Go(recno));
                table->SetRaw(1, "changed " + std::to_string(recno));
                table->Commit();
            }
        }
        ASSERT_TRUE(table->Go(here));
        size_t rest = 0;
        std::string previous(table->GetRaw(0));
        while (table->Skip(step)) {
            ++rest;
            const std::string note(table->GetRaw(1));
            EXPECT_EQ(note.substr(0, note.find_last_not_of(' ') + 1), "changed " + std::to_string(table->RecNo()))
                << "step " << step;
            const std::string code(table->GetRaw(0));
            EXPECT_TRUE(step > 0 ? code > previous : code < previous) << code << " after " << previous;
            previous = code;
        }
        EXPECT_EQ(rest, 1000u) << "step " << step;
        EXPECT_EQ(table->Repairs(), "");
    }
}

}  // namespace
}  // namespace xbase

// Opening a table with its structure history: files of older structures
// are converted through a chain of versions (by copying and in place),
// deleted records stay deleted, and a crash during the swap of the copy is
// finished by the next open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "TableFileTestSupport.h"
#include "TableTestSupport.h"
#include "codebase/CodeBaseExceptions.h"
#include "codebase/SourceTables.h"
#include "codebase/TableConversion.h"
#include "codebase/TableFileSwap.h"

namespace {

using tablefile_test::ReadBytes;

// Oldest: Id, Name, Notes; tags over Id and Name.
TableStructure Version1() {
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    structure.AddField(FieldInfo("Notes", FieldInfo::Memo));
    // Mode 2 makes Id_tag unique; the Name tag uses mode 1 over 20 characters.
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSubstringIndex(structure, "Name_tag", "Name", 1, 20);
    return structure;
}

// Then Score N(10) at the end.
TableStructure Version2() {
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    structure.AddField(FieldInfo("Notes", FieldInfo::Memo));
    // Version2 declares no tags.
    structure.AddField(FieldInfo("Score", FieldInfo::Numeric, 10));
    return structure;
}

// Actual: Name renamed Title; tags over Id and Title.
TableStructure Actual() {
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Title", FieldInfo::Character, 22));
    structure.AddField(FieldInfo("Notes", FieldInfo::Memo));
    structure.AddField(FieldInfo("Score", FieldInfo::Numeric, 10));
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSubstringIndex(structure, "Title_tag", "Title", 1, 20);
    return structure;
}

// The fixture base supplies NewTable, m_folder and m_environment; the two counters count the
// converter calls, which are made once per record.
class TableConversionTest : public codebase_test::TableFixtureBase, public ::testing::Test {
protected:
    // Ids 1..6 in Version1; 2 and 5 deleted.
    void MakeVersion1Table() {
        // The old table is made with a plain ReadWrite open, which needs no history.
        auto table = NewTable("t");
        table->OpenTable(Version1(), CodeBaseOpenMode::ReadWrite);
        for (int32_t id = 1; id <= 6; ++id) {
            auto append = table->Append(TableEditOptions{});
            table->SetInt32("Id", id);
            table->SetString("Name", "name " + std::to_string(id));
            // Ids 3 and 6 get an empty memo, so the conversion is also checked on empty memo
            // values.
            table->SetMemoValue("Notes", id % 3 == 0 ? "" : "notes of " + std::to_string(id));
            append->Commit();
            // The delete follows the append's commit and acts on the record just appended; records
            // 2 and 5 keep their record numbers after deletion.
            if (id == 2 || id == 5) {
                auto remove = table->Delete(TableEditOptions{});
                remove->Commit();
            }
        }
        table->CloseTable();
    }

    // Version1 -> Version2 by copying records, Version2 -> actual in place.
    TableStructureHistory History() {
        // The chain is a copying version from Version1 that adds Score at the end, then an
        // in-place version from Version2 that renames Name to Title.
        TableStructureHistory history;
        history.AddVersion(
            [this](ICodeBaseTable& from, ICodeBaseTable& to) {
                ++m_copied;
                to.CopyField(from, "Id");
                to.CopyField(from, "Name");
                to.CopyMemoField(from, "Notes");
                to.SetInt32("Score", from.GetInt32("Id") * 10);
            },
            ComputeTableFingerprint(Version1()));
        // "" as the last argument is accepted for an added field; for the in-place rename below,
        // "Notes" is accepted but "" is refused as moving a field (see the failure cases).
        history.AddFieldChange(std::nullopt, FieldInfo("Score", FieldInfo::Numeric, 10),
                               ComputeTableFingerprint(Version1()), "");
        history.AddInPlaceVersion([this](ICodeBaseTable&, ICodeBaseTable&) { ++m_inPlace; },
                                  ComputeTableFingerprint(Version2()));
        history.AddFieldChange(FieldInfo("Name", FieldInfo::Character, 22), FieldInfo("Title", FieldInfo::Character, 22),
                               ComputeTableFingerprint(Version2()), "Notes");
        return history;
    }

    void ExpectConverted(CodeBaseTable& table) {
        EXPECT_EQ(ComputeTableFingerprint(*table.ReadStructure()), ComputeTableFingerprint(Actual()));
        // Deleted records are still counted, so all six records must be there.
        ASSERT_EQ(table.GetRecordCount(), 6u);
        for (uint32_t recno = 1; recno <= 6; ++recno) {
            SCOPED_TRACE(recno);
            ASSERT_TRUE(table.Go(recno));
            const int32_t id = static_cast<int32_t>(recno);
            EXPECT_EQ(table.GetInt32("Id"), id);
            EXPECT_EQ(table.GetString("Title"), "name " + std::to_string(id));
            EXPECT_EQ(table.GetMemoValue("Notes"), id % 3 == 0 ? "" : "notes of " + std::to_string(id));
            EXPECT_EQ(table.GetInt32("Score"), id * 10);
            EXPECT_EQ(table.IsDeleted(), id == 2 || id == 5);
        }
        // The actual structure's tags, which leave deleted records out.
        table.SelectTag("Title_tag");
        std::vector<uint32_t> order;
        // Top starts the walk in tag order, and Skip(1) returns false after the last key.
        for (bool more = table.Top(); more; more = table.Skip(1)) {
            order.push_back(table.RecNo());
        }
        // The Title_tag order leaves out 2 and 5 because the tags filter out deleted records; the
        // others come in name order.
        EXPECT_EQ(order, (std::vector<uint32_t>{1, 3, 4, 6}));
        table.SelectTag("Id_tag");
        // Id 4 is found, but 5 is not, because record 5 is deleted and so is not in Id_tag.
        EXPECT_TRUE(table.SeekExact(MakeIntegerSearchKey(table, 4)));
        EXPECT_FALSE(table.SeekExact(MakeIntegerSearchKey(table, 5)));
    }

    // Only the three table files may be left: no copy, journal or other file may stay after a
    // conversion.
    void ExpectOnlyTheTableFiles() {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "t.d" || name == "t.e" || name == "t.x") << "left behind: " << name;
        }
    }

    int m_copied = 0;
    int m_inPlace = 0;
};

TEST_F(TableConversionTest, ConvertsThroughACopyAndAnInPlaceVersionKeepingDeletedRecords) {
    MakeVersion1Table();
    auto table = NewTable("t");
    table->OpenTable(Actual(), History());
    // The copying converter runs for all six records, the deleted ones included.
    EXPECT_EQ(m_copied, 6);   // deleted records included
    EXPECT_EQ(m_inPlace, 6);
    ExpectConverted(*table);
    table->CloseTable();
    ExpectOnlyTheTableFiles();

    // Converted once: the next open finds the actual structure.
    auto again = NewTable("t");
    // The file now has the actual fingerprint, so no converter runs again and the counters stay at
    // 6.
    again->OpenTable(Actual(), History());
    EXPECT_EQ(m_copied, 6);
    EXPECT_EQ(m_inPlace, 6);
    ExpectConverted(*again);
}

TEST_F(TableConversionTest, AMissingTableIsCreatedInTheActualStructure) {
    auto table = NewTable("t");
    // Without a file, the table is created straight in the actual structure and no converter runs.
    table->OpenTable(Actual(), History());
    EXPECT_EQ(m_copied + m_inPlace, 0);
    EXPECT_EQ(ComputeTableFingerprint(*table->ReadStructure()), ComputeTableFingerprint(Actual()));
    EXPECT_EQ(table->GetRecordCount(), 0u);
    // Opening a table that is already open does nothing, even with another structure.
    table->OpenTable(Version1(), History());  // open already: nothing happens
    EXPECT_EQ(ComputeTableFingerprint(*table->ReadStructure()), ComputeTableFingerprint(Actual()));
}

TEST_F(TableConversionTest, AWholeTableConverterFillsTheCopyInOneCall) {
    MakeVersion1Table();
    TableStructureHistory history = History();
    TableStructureHistory whole;
    int calls = 0;
    // A whole-table converter is called once with both tables, so it must itself append each
    // record and carry over the deleted flag.
    whole.AddTableConversionVersion(
        [&](ICodeBaseTable& from, ICodeBaseTable& to) {
            ++calls;
            for (bool more = from.Top(); more; more = from.Skip(1)) {
                auto append = to.Append(TableEditOptions{});
                to.CopyField(from, "Id");
                to.CopyField(from, "Name");
                to.CopyMemoField(from, "Notes");
                to.SetInt32("Score", from.GetInt32("Id") * 10);
                append->Commit();
                // The record is deleted after its commit, which keeps records 2 and 5 deleted in
                // the copy as ExpectConverted requires.
                if (from.IsDeleted()) {
                    to.DeleteRecord();
                }
            }
        },
        ComputeTableFingerprint(Version1()));
    whole.AddFieldChange(std::nullopt, FieldInfo("Score", FieldInfo::Numeric, 10), ComputeTableFingerprint(Version1()),
                         "");
    // Reuses the in-place converter of History(): entry 0 there is the copying version and entry 1
    // the in-place one.
    whole.AddInPlaceVersion(history.GetVersions()[1].converter, ComputeTableFingerprint(Version2()));
    whole.AddFieldChange(FieldInfo("Name", FieldInfo::Character, 22), FieldInfo("Title", FieldInfo::Character, 22),
                         ComputeTableFingerprint(Version2()), "Notes");
    auto table = NewTable("t");
    table->OpenTable(Actual(), whole);
    EXPECT_EQ(calls, 1);
    ExpectConverted(*table);
}

TEST_F(TableConversionTest, FailuresLeaveTheOldTableWholeAndClosed) {
    const std::string v1 = ComputeTableFingerprint(Version1());
    const std::string v2 = ComputeTableFingerprint(Version2());
    struct Case {
        const char* what;
        std::function<void(TableStructureHistory&)> build;
        int32_t code;
        std::string message;
    };
    // Every error message names the table; the first one also names the data file and both
    // fingerprints.
    const std::vector<Case> cases = {
        {"no version knows the file", [](TableStructureHistory&) {}, 502,
         "\"t\" table structure cannot be recognized. (" + m_folder.File("t.d") + " has the structure " + v1 +
             ", which no conversion to " + ComputeTableFingerprint(Actual()) + " starts from)"},
        {"an in-place version that changes a width",
         [&](TableStructureHistory& h) {
             // Widening Title from 22 to 30 cannot be done in place, so the open fails with 102.
             h.AddInPlaceVersion([](ICodeBaseTable&, ICodeBaseTable&) {}, v1);
             h.AddFieldChange(FieldInfo("Name", FieldInfo::Character, 22), FieldInfo("Title", FieldInfo::Character, 30),
                              v1, "Notes");
         },
         102, "\"t\" cannot be converted in-place."},
        {"an in-place version that moves a field",
         [&](TableStructureHistory& h) {
             h.AddInPlaceVersion([](ICodeBaseTable&, ICodeBaseTable&) {}, v1);
             h.AddFieldChange(FieldInfo("Name", FieldInfo::Character, 22), FieldInfo("Title", FieldInfo::Character, 22),
                              v1, "");
         },
         102, "\"t\" cannot be converted in-place."},
        {"a converter that fails half-way",
         [&](TableStructureHistory& h) {
             // The converter throws on record 4 of the old table; its own code and message must
             // reach the caller unchanged.
             h.AddVersion(
                 [](ICodeBaseTable& from, ICodeBaseTable&) {
                     if (from.RecNo() == 4) {
                         throw SpecificException<105>("converter gave up");
                     }
                 },
                 v1);
             h.AddFieldChange(std::nullopt, FieldInfo("Score", FieldInfo::Numeric, 10), v1, "");
         },
         105, "converter gave up"},
        {"versions that lead back to themselves",
         [&](TableStructureHistory& h) {
             // Version1 adds Score and Version2 removes it again, which leads back to v1; the open
             // must report the loop.
             h.AddVersion([](ICodeBaseTable& from, ICodeBaseTable& to) { to.CopyField(from, "Id"); }, v1);
             h.AddFieldChange(std::nullopt, FieldInfo("Score", FieldInfo::Numeric, 10), v1, "");
             h.AddVersion([](ICodeBaseTable& from, ICodeBaseTable& to) { to.CopyField(from, "Id"); }, v2);
             h.AddFieldChange(FieldInfo("Score", FieldInfo::Numeric, 10), std::nullopt, v2, "");
         },
         502, "\"t\" table structure " + v1 + " comes back in its own conversion."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeVersion1Table();
        const std::vector<uint8_t> before = ReadBytes(m_folder.File("t.d"));
        TableStructureHistory history;
        c.build(history);
        auto table = NewTable("t");
        try {
            table->OpenTable(Actual(), history);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_FALSE(table->IsOpen());
        // The bytes of the data file are compared in every case except the loop.
        if (c.code != 502 || c.message.find("comes back") == std::string::npos) {
            EXPECT_EQ(ReadBytes(m_folder.File("t.d")), before);
        }
        ExpectOnlyTheTableFiles();
        // Removes the table files so that the next case's MakeVersion1Table starts in an empty
        // folder.
        for (const char* file : {"t.d", "t.e", "t.x"}) {
            std::filesystem::remove(m_folder.File(file));
        }
    }
}

// The converted copy was written and the swap's journal too, and the data
// file was moved, when the process died: the next open finishes the swap
// instead of converting again.
TEST_F(TableConversionTest, TheNextOpenFinishesASwapCutShortByACrash) {
    MakeVersion1Table();
    {
        // new_t plays the converted copy: the actual structure with three records whose values
        // differ from those of t.
        auto copy = NewTable("new_t");
        copy->OpenTable(Actual(), CodeBaseOpenMode::ReadWrite);
        for (int32_t id = 1; id <= 3; ++id) {
            auto append = copy->Append(TableEditOptions{});
            copy->SetInt32("Id", id);
            copy->SetString("Title", "copied " + std::to_string(id));
            copy->SetMemoValue("Notes", "memo " + std::to_string(id));
            append->Commit();
        }
        copy->CloseTable();
    }
    const std::string folder = m_folder.Path();
    bool mixed = false;
    // Each pass cuts the replacement one step later, up to 50 passes, until the journal exists,
    // new_t.d is gone and new_t.e is still there.
    for (int crashAt = 0; crashAt < 50 && !mixed; ++crashAt) {
        tablefile_test::CrashingFileSystem crashing(crashAt);
        try {
            // Each pass must end in Crash; reaching the end means the crash point came too late.
            tablefiles::ReplaceTableFiles(folder, "t", "new_t", crashing);
            FAIL() << "the replacement ran to its end";
        } catch (const tablefile_test::Crash&) {
        }
        mixed = std::filesystem::exists(tablefiles::JournalPath(folder, "t")) &&
                !std::filesystem::exists(m_folder.File("new_t.d")) && std::filesystem::exists(m_folder.File("new_t.e"));
    }
    ASSERT_TRUE(mixed);

    int converted = 0;
    TableStructureHistory history;
    // This history would convert a Version1 file, so `converted` staying 0 shows that the open
    // finished the swap instead.
    history.AddVersion([&](ICodeBaseTable&, ICodeBaseTable&) { ++converted; }, ComputeTableFingerprint(Version1()));
    auto table = NewTable("t");
    table->OpenTable(Actual(), history);
    EXPECT_EQ(converted, 0);
    // The table now holds the three records of the copy, not the six old ones.
    ASSERT_EQ(table->GetRecordCount(), 3u);
    ASSERT_TRUE(table->Go(2));
    EXPECT_EQ(table->GetString("Title"), "copied 2");
    EXPECT_EQ(table->GetMemoValue("Notes"), "memo 2");
    table->CloseTable();
    ExpectOnlyTheTableFiles();
}

// A copy left by a conversion that died before its journal is thrown
// away, and the conversion runs again from the old table.
TEST_F(TableConversionTest, ACopyWithoutJournalIsDroppedAndTheConversionRunsAgain) {
    MakeVersion1Table();
    {
        auto copy = NewTable("new_t");
        // The copy has another structure and holds one record with Id 99; ExpectConverted and the
        // count of 6 copied records show it was not used.
        copy->OpenTable(Version2(), CodeBaseOpenMode::ReadWrite);
        auto append = copy->Append(TableEditOptions{});
        copy->SetInt32("Id", 99);
        append->Commit();
        copy->CloseTable();
    }
    auto table = NewTable("t");
    table->OpenTable(Actual(), History());
    EXPECT_EQ(m_copied, 6);
    ExpectConverted(*table);
    table->CloseTable();
    ExpectOnlyTheTableFiles();
}

// Tables of a folder that is only read from: nothing in the folder changes,
// whatever the open finds there.
class SourceTableTest : public TableConversionTest {
protected:
    // Maps each file name of the folder to its bytes, so comparing two snapshots catches added,
    // removed and changed files.
    std::map<std::string, std::vector<uint8_t>> Snapshot() const {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        }
        return files;
    }

    // Converted to the actual structure the usual way.
    void MakeActualTable() {
        // The opened table is a temporary that goes away at the end of the statement; the counters
        // are reset so later checks see only their own conversions.
        MakeVersion1Table();
        NewTable("t")->OpenTable(Actual(), History());
        m_copied = 0;
        m_inPlace = 0;
    }

    // Every file of a staged copy is the owner's alone: the copies, the
    // tables converted there and the index files made there.
    static void ExpectOwnerOnlyFiles(const std::string& scratch) {
        // Every file in the scratch folder must have exactly the permission bits 0600, and the
        // folder must not be empty.
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
            ++files;
            EXPECT_EQ(static_cast<unsigned>(entry.status().permissions() & std::filesystem::perms::all), 0600u)
                << entry.path();
        }
        EXPECT_GT(files, 0u);
    }

    // The failure of an open through a source factory; "" when it opens.
    std::pair<int32_t, std::string> OpenFailure(CodeBaseSourceTableFactory& sources) {
        try {
            // The table object is a temporary; only the error, if any, is kept.
            sources.CreateTable(*m_environment, "t")->OpenTable(Actual(), History());
        } catch (const Exception& error) {
            return {error.Code(), error.what()};
        }
        return {0, ""};
    }
};

TEST_F(SourceTableTest, AnOlderTableIsConvertedOnACopyOnce) {
    MakeVersion1Table();
    const auto before = Snapshot();
    std::string scratch;
    {
        CodeBaseSourceTableFactory sources(m_folder.Path().string());
        auto table = sources.CreateTable(*m_environment, "t");
        table->OpenTable(Actual(), History());
        EXPECT_EQ(m_copied, 6);
        ExpectConverted(*table);
        // A converted table lives in a scratch folder rather than in the source folder.
        scratch = table->GetFolder();
        EXPECT_NE(scratch, m_folder.Path().string());
        ExpectOwnerOnlyFiles(scratch);
        // The copy is read-only too.
        EXPECT_THROW(table->Append(TableEditOptions{}), CodeBaseException);
        // A second object of the same table reads the converted copy.
        auto again = sources.CreateTable(*m_environment, "t");
        again->OpenTable(Actual(), History());
        EXPECT_EQ(m_copied, 6);
        ExpectConverted(*again);
    }
    // The source folder is unchanged byte for byte, although the table was converted.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

TEST_F(SourceTableTest, ATableOfTheActualStructureIsReadInPlace) {
    MakeActualTable();
    const auto before = Snapshot();
    CodeBaseSourceTableFactory sources(m_folder.Path().string());
    // Three ways of opening; all read the table in place, and each refuses Append. The open
    // without a structure skips ExpectConverted.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        auto table = sources.CreateTable(*m_environment, "t");
        if (form == 0) table->OpenTable(Actual(), History());
        if (form == 1) table->OpenTable(Actual(), CodeBaseOpenMode::ReadWrite);
        if (form == 2) table->OpenTable(CodeBaseOpenMode::ReadWrite);
        EXPECT_EQ(table->GetFolder(), m_folder.Path().string());
        if (form != 2) ExpectConverted(*table);
        EXPECT_THROW(table->Append(TableEditOptions{}), CodeBaseException);
    }
    EXPECT_EQ(m_copied + m_inPlace, 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SourceTableTest, ALostIndexIsRebuiltOnACopy) {
    MakeActualTable();
    // With the index file gone, the table is copied and its index is built there, leaving the
    // source folder unchanged.
    std::filesystem::remove(m_folder.File("t.x"));
    const auto before = Snapshot();
    CodeBaseSourceTableFactory sources(m_folder.Path().string());
    auto table = sources.CreateTable(*m_environment, "t");
    table->OpenTable(Actual(), History());
    EXPECT_NE(table->GetFolder(), m_folder.Path().string());
    ExpectOwnerOnlyFiles(table->GetFolder());
    ExpectConverted(*table);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SourceTableTest, MissingDamagedAndUnknownTablesFailNamingTheFile) {
    const std::string folder = m_folder.Path().string();
    const std::string data = m_folder.File("t.d");
    struct Case {
        const char* what;
        std::function<void()> make;
        int32_t code;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases = {
        {"no table", [] {}, 101,
         {"The source folder \"" + folder + "\" has no table \"t\"", "no file " + data}},
        {"a data file cut inside a record",
         [&] {
             MakeActualTable();
             // Cutting 10 bytes leaves record 6 incomplete, so the header's 6 records no longer
             // fit; the message counts 5 complete records.
             std::filesystem::resize_file(data, std::filesystem::file_size(data) - 10);
         },
         101,
         {"Source table file " + data + " is damaged: the file is cut short: its header counts 6 records",
          "holds 5 complete records and ", "bytes of record 6", "left as it is"}},
        {"a structure no conversion starts from",
         [&] {
             TableStructure other;
             other.AddField(FieldInfo("Other", FieldInfo::Int32));
             // The single field "Other" gives a fingerprint that no version of History() starts
             // from, so the open fails with 502.
             NewTable("t")->OpenTable(other, CodeBaseOpenMode::ReadWrite);
         },
         502, {"\"t\" table structure cannot be recognized.", data}},
        {"a conversion cut short",
         [&] {
             MakeActualTable();
             // A journal file of any content, here "x", makes the table count as a conversion cut
             // short, and the open fails with 101.
             std::ofstream(tablefiles::JournalPath(folder, "t")) << "x";
         },
         101, {"Source table \"t\"", "has a conversion that was cut short"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so files of one case never reach the next.
        std::filesystem::remove_all(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path());
        c.make();
        const auto before = Snapshot();
        CodeBaseSourceTableFactory sources(folder);
        const auto [code, message] = OpenFailure(sources);
        EXPECT_EQ(code, c.code);
        // The message must contain each expected part; the whole text is printed when one is
        // missing.
        for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
        // A failing open must still leave the source folder unchanged.
        EXPECT_EQ(Snapshot(), before);
    }
}

}  // namespace

/*
 * These tests cover the change log head keeper, which stores heads in "<prefix>.db-head" inside
 * the folder named by the local database storage setting. Kind 1 uses the prefix "br" and kind 2
 * uses "sa". A line holds a format number, a colon and a scrambled payload. Format 2 keeps a
 * normal head and a reserve-mode head, and the IsInReserveMode setting picks which one GetHead and
 * SetHead use. Saving goes through a ".new" file. A missing or damaged file is read as head {1,
 * 1}, and a damaged one also gets a warning and an error log record.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/config/LocalSettings.h"
#include "core/util/Scrambler.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"
#include "tests/model/LogCapture.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"
#include "tests/support/TextFile.h"

namespace DbChangeLog {
namespace {

class ChangeLogHeadFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The keeper takes its folder from this entry, so every head file lands in the temporary
        // folder.
        m_settings.GetMutableEntry("PathToLocalDatabaseStorage").Set(m_folder.Path());
        SetReserveMode(false);
    }
    void SetReserveMode(bool on) { m_settings.GetMutableEntry("IsInReserveMode").Set(on ? "1" : "0"); }
    BackupRegisterChangeLogHeadKeeper Keeper(int32_t kind = 1) { return BackupRegisterChangeLogHeadKeeper(kind, m_local); }
    void WriteHeadFile(const std::string& line) { WriteTestFile(m_folder / "br.db-head", line); }
    // Builds the expected file text by scrambling a known payload, instead of reading the stored
    // bytes back.
    std::string Scrambled(const std::string& plain) { return Scrambler().Scramble(plain); }

    testsupport::TempFolder m_folder;
    Settings m_settings;
    LocalSettings m_local{m_settings};
};

TEST_F(ChangeLogHeadFileTest, MissingFileGivesTheStartAndSetHeadWritesFormatTwo) {
    auto keeper = Keeper();
    EXPECT_EQ(keeper.GetPath(), m_folder / "br.db-head");
    // With no file yet, the keeper returns the start head {1, 1}.
    EXPECT_EQ(keeper.GetHead(), (ChangeLogHead{1, 1}));
    keeper.SetHead(ChangeLogHead{3, 4711});
    // ChangeLogHead{3, 4711} is stored as "4711:1:3:1": normal id, reserve id, normal revision,
    // reserve revision. The reserve head stays at its start {1, 1}.
    EXPECT_EQ(testsupport::ReadTextFile(m_folder / "br.db-head"), "2:" + Scrambled("4711:1:3:1") + "\n");
    EXPECT_EQ(keeper.GetHead(), (ChangeLogHead{3, 4711}));
    // After a successful save no ".new" file is left beside the head file.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "br.db-head.new"));
    EXPECT_EQ(Keeper(2).GetPath(), m_folder / "sa.db-head");
}

TEST_F(ChangeLogHeadFileTest, ReserveModeUsesTheSecondHeadAndKeepsTheFirst) {
    Keeper().SetHead(ChangeLogHead{2, 50});
    SetReserveMode(true);
    auto keeper = Keeper();
    // The reserve head was never set, so it still reads as {1, 1} even though the normal head is
    // {2, 50}.
    EXPECT_EQ(keeper.GetHead(), (ChangeLogHead{1, 1}));
    keeper.SetHead(ChangeLogHead{5, 9});
    // Writing {5, 9} in reserve mode changes only the reserve fields: "50:9:2:5" keeps the normal
    // id 50 and revision 2.
    EXPECT_EQ(testsupport::ReadTextFile(m_folder / "br.db-head"), "2:" + Scrambled("50:9:2:5") + "\n");
    SetReserveMode(false);
    EXPECT_EQ(keeper.GetHead(), (ChangeLogHead{2, 50}));
}

TEST_F(ChangeLogHeadFileTest, FormatOneAndWhiteSpaceAreRead) {
    // Leading blanks and tabs and a trailing CR, LF and blank line are accepted. The format 1
    // payload holds only the two ids, "77:88", and both revisions read as 1.
    WriteHeadFile(" \t1:" + Scrambled("77:88") + "\r\n\n");
    EXPECT_EQ(Keeper().GetHead(), (ChangeLogHead{1, 77}));
    SetReserveMode(true);
    EXPECT_EQ(Keeper().GetHead(), (ChangeLogHead{1, 88}));
}

TEST_F(ChangeLogHeadFileTest, DamagedFilesAreReportedAndTakenAsTheStart) {
    struct Case {
        std::string line;
        std::string error;
    };
    // The cases are an unknown format number, a leading zero, a fifth field, two values too large
    // for their fields, a payload that does not unscramble and an empty line. Each one must fall
    // back to {1, 1}.
    const Case cases[] = {
        {"3:" + Scrambled("1:1:1:1"), "Change log head file \"br.db-head\" has unsupported format #3"},
        {"2:" + Scrambled("01:1:1:1"), "payload is malformed: \"01:1:1:1\""},
        {"2:" + Scrambled("1:1:1:1:1"), "payload is malformed: \"1:1:1:1:1\""},
        {"2:" + Scrambled("1:1:1:9999999999"), "payload is malformed"},
        {"2:" + Scrambled("9999999999999999999:1:1:1"), "payload is malformed"},
        {"2:xyz", "Change log head file \"br.db-head\" is malformed: \"2:xyz\""},
        {"", "is malformed: \"\""},
    };
    for (const Case& c : cases) {
        WriteHeadFile(c.line);
        // A fresh capture for each case, so records from earlier cases cannot satisfy the checks.
        LogCapture log;
        EXPECT_EQ(Keeper().GetHead(), (ChangeLogHead{1, 1})) << c.line;
        bool warned = false;
        bool faked = false;
        for (const auto& [level, text] : log.Records()) {
            // The warning has to name the full file path, and the error has to carry the fixed
            // prefix plus this case's detail text.
            warned = warned || (level == LogLevel::Warning && text.find(m_folder / "br.db-head") != std::string::npos);
            faked = faked || (level == LogLevel::Error && text.find("Faking both heads to be at 1: ") != std::string::npos &&
                              text.find(c.error) != std::string::npos);
        }
        EXPECT_TRUE(warned) << c.line;
        EXPECT_TRUE(faked) << c.line;
    }
    // SetHead replaces the damaged file with a good one.
    Keeper().SetHead(ChangeLogHead{1, 5});
    EXPECT_EQ(Keeper().GetHead(), (ChangeLogHead{1, 5}));
}

TEST_F(ChangeLogHeadFileTest, AFailedSaveLeavesTheOldHeadReadable) {
    auto keeper = Keeper();
    keeper.SetHead(ChangeLogHead{1, 10});
    // The new file cannot be written where a folder holds its name.
    std::filesystem::create_directory(m_folder / "br.db-head.new");
    try {
        // A directory named "br.db-head.new" blocks writing the new file, so SetHead throws with a
        // message naming the head file.
        keeper.SetHead(ChangeLogHead{1, 20});
        FAIL();
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Unable to save new change log head file \"br.db-head\"");
    }
    // The old head file was not touched, so head {1, 10} still reads back.
    EXPECT_EQ(keeper.GetHead(), (ChangeLogHead{1, 10}));
}

}  // namespace
}  // namespace DbChangeLog

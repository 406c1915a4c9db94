/*
 * Checks the support helpers themselves: TempFolder is fresh, placed where asked and removed whole
 * even after its contents lose write permission; FolderPath joins and streams as plain text;
 * RunShell and RunProgram give exit code, standard output and standard error apart, with -1 for a
 * killed program and -2 past its time limit; and ErrorText and its variants catch only the asked
 * exception type.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/Exception.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

TEST(TempFolderTest, GoesWithEverythingInItEvenWhatWasMadeReadOnly) {
    fs::path kept;
    {
        const testsupport::TempFolder folder;
        kept = folder.Path();
        fs::create_directories(folder / "locked/inner");
        std::ofstream(folder / "locked/inner/file") << "x";
        // Both levels lose write permission, so removal works only because the destructor adds
        // owner_all back to each entry before remove_all.
        ASSERT_EQ(::chmod(folder.File("locked/inner").c_str(), 0500), 0);
        ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0500), 0);
        EXPECT_EQ(testsupport::ReadTextFile(folder / "locked/inner/file"), "x");
        // FolderPath + text and TempFolder / name must give the same string.
        EXPECT_EQ(folder.Path() + "/a", folder / "a");
        std::ostringstream streamed;
        streamed << folder.Path();
        EXPECT_EQ(streamed.str(), folder.Path().string());  // no quotes in a configuration file
    }
    // kept outlives the folder so the removal of the whole tree can be checked.
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolderTest, EachFolderIsFreshAndItsOwn) {
    const testsupport::TempFolder disk;
    const testsupport::TempFolder memory(testsupport::TempFolder::Place::Memory);
    EXPECT_NE(disk.Path(), memory.Path());
    for (const fs::path& path : {disk.Path(), memory.Path()}) EXPECT_TRUE(fs::is_empty(path)) << path;
    const testsupport::TempFolder inside(disk.Path());
    EXPECT_EQ(inside.Path().parent_path(), disk.Path());
}

// Inside a test run the memory folders go into the run's own memory folder,
// which scripts/run-tests checks for leftovers, never into /dev/shm beside
// it; where that folder cannot take them, into the temporary folder, which
// is checked too.
TEST(TempFolderTest, MemoryFoldersStayInTheRunsMemoryFolder) {
    const testsupport::TempFolder run;
    const fs::path temporary = fs::temp_directory_path();
    {
        // With the variable set, the parent is the run's folder, or the temporary folder when that
        // one lacks write access or 256 MiB free.
        const testsupport::ScopedVariable variable(testsupport::kMemoryFolderVariable, run.Path().string());
        const testsupport::TempFolder memory(testsupport::TempFolder::Place::Memory);
        const fs::path parent = memory.Path().parent_path();
        EXPECT_TRUE(parent == run.Path() || parent == temporary) << parent;
    }
    // A folder that does not exist fails the access check, so the parent must be the temporary
    // folder and not /dev/shm.
    const testsupport::ScopedVariable variable(testsupport::kMemoryFolderVariable, run.File("missing"));
    const testsupport::TempFolder memory(testsupport::TempFolder::Place::Memory);
    EXPECT_EQ(memory.Path().parent_path(), temporary);
}

TEST(RunProgramTest, OutputsAndExitCodesComeBackApart) {
    struct Case {
        std::string line;
        int exitCode;
        std::string out, err;
    };
    // The last case expects -1 for a program ended by a signal, distinct from any exit code.
    const Case cases[] = {
        {"echo out; echo err >&2", 0, "out\n", "err\n"},
        {"printf partial; exit 3", 3, "partial", ""},
        {"read line; echo \"[$line]\"", 0, "[]\n", ""},  // standard input is empty
        {"kill -9 $$", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const testsupport::ProgramResult result = testsupport::RunShell(c.line);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    // A program that cannot start throws instead of returning an exit code.
    EXPECT_THROW(testsupport::RunProgram({"/nonexistent/program"}), std::runtime_error);
}

TEST(RunProgramTest, AProgramPastItsTimeLimitIsKilled) {
    const testsupport::TempFolder folder;
    testsupport::ProgramRunOptions options;
    options.stdoutPath = folder / "out";
    options.timeLimitSeconds = 1;
    // exec makes sleep the process RunShell started; -2 is the time-limit result, and standard
    // output went to the file, so result.out stays empty.
    const testsupport::ProgramResult result = testsupport::RunShell("echo started; exec sleep 120", options);
    EXPECT_EQ(result.exitCode, -2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testsupport::ReadTextFile(folder / "out"), "started\n");
}

TEST(ErrorTextTest, TextsOfTheAskedFailureOnly) {
    const auto fails = [] { throw SpecificException<105>("bad value"); };
    const auto returns = [] {};
    EXPECT_EQ(testsupport::ErrorText(fails), "bad value");
    EXPECT_EQ(testsupport::ErrorText(returns), "");
    EXPECT_EQ(testsupport::ErrorText(returns, "none"), "none");
    // SpecificException<105> is caught as Exception, giving its code 105 and its text.
    EXPECT_EQ(testsupport::ErrorCodeText<Exception>(fails), "105 bad value");
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>(fails), std::make_pair(105, std::string("bad value")));
    // A call that returns gives code 0 and empty text.
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>(returns), std::make_pair(0, std::string()));
    // An exception not of the asked type passes through unchanged.
    EXPECT_THROW(testsupport::ErrorText<std::logic_error>(fails), Exception);
}

}  // namespace

/*
 * Checks how config.parameter.set writes config.ini in a private installation. Names the reader
 * could not read back are refused before the file is touched, concurrent writers lose no key, a
 * symbolic link is written through, a read-only file is left as it is, and old temporaries of an
 * interrupted save are removed. Each test starts from the fixture's config.ini and judges only
 * exit codes, standard error and the files left on disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using ConfigWriteSafetyTest = PrivateInstallation;

// Names the reader would refuse, split or turn into a comment: each is
// refused before the file is touched, and the file stays readable.
TEST_F(ConfigWriteSafetyTest, NamesThatCannotBeReadBackAreRefused) {
    // A known text, so each refusal can be compared with it byte for byte.
    WriteTestFile(Config(), "[General]\nServer=kept\nRootStoragePath=/srv\n\n[Database]\nCacheSize=77\n\n");
    const std::string original = testsupport::ReadTextFile(Config());
    struct Case {
        std::string section;
        std::string key;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"General", "\xC3\x9C" "bung", "Invalid key name \"\xC3\x9C" "bung\": it starts with a character outside ASCII."},
        // Standard error shows the control byte as "?".
        {"General", "\x7F" "x", "Invalid key name \"?x\": it holds a control character."},
        {"General", "a\tb", "Invalid key name \"a\tb\": it holds a control character."},
        {"General", "Server=evil", "Invalid key name \"Server=evil\": it holds \"=\"."},
        {"General", " Server", "Invalid key name \" Server\": it starts or ends with a blank."},
        {"General", "Server ", "Invalid key name \"Server \": it starts or ends with a blank."},
        {"General", "a[b", "Invalid key name \"a[b\": it holds \"[\"."},
        {"General", "a;b", "Invalid key name \"a;b\": it holds \";\"."},
        {"General", "#a", "Invalid key name \"#a\": it holds \"#\"."},
        {"\xC3\x9C" "bung", "Key", "Invalid section name \"\xC3\x9C" "bung\": it starts with a character outside ASCII."},
        {"Log]ging", "Key", "Invalid section name \"Log]ging\": it holds \"]\"."},
        {"", "Key", "Invalid section name \"\": it is empty."},
    };
    for (const Case& c : cases) {
        const testsupport::ProgramResult result =
            Run({"config.parameter.set", "-section", c.section, "-key", c.key, "-value", "1"});
        EXPECT_EQ(result.exitCode, 1) << c.key;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        // The file must match after every refused name, not only at the end.
        EXPECT_EQ(testsupport::ReadTextFile(Config()), original) << c.key;
    }
    // A final get proves the file still parses after all the refusals.
    const testsupport::ProgramResult get =
        Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(get.exitCode, 0) << get.err;
    EXPECT_EQ(get.out, "77");
}

// Twenty processes set twenty different keys at once: every one that
// reports success is in the file afterwards.
TEST_F(ConfigWriteSafetyTest, ParallelWritersLoseNoKey) {
    // All twenty writers start before any is waited for, so their saves can overlap; each one's
    // standard error goes to its own file for the failure message.
    constexpr int kWriters = 20;
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        const std::string index = std::to_string(i);
        writers.push_back(testsupport::SpawnProgram({Binary(), "config.parameter.set", "-section", "Parallel",
                                                     "-key", "Key" + index, "-value", index},
                                                    m_scratch / ("out" + index),
                                                    m_scratch / ("err" + index)));
    }
    // Each writer gets 120 s before it counts as hung.
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(testsupport::WaitForProgram(writers[i], 120), 0)
            << testsupport::ReadTextFile(m_scratch / ("err" + std::to_string(i)));
    }
    const std::string text = testsupport::ReadTextFile(Config());
    for (int i = 0; i < kWriters; ++i) {
        const std::string line = "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // The fixture's RootStoragePath also survives the concurrent saves.
    EXPECT_NE(text.find("RootStoragePath="), std::string::npos);
}

TEST_F(ConfigWriteSafetyTest, ALinkedFileIsWrittenThroughToItsTarget) {
    testsupport::TempFolder shared;
    const std::string target = shared / "config.ini";
    WriteTestFile(target, "[General]\nRootStoragePath=/srv\n");
    fs::remove(Config());
    // config.ini becomes a link to a file outside the installation.
    fs::create_symlink(target, Config());
    const testsupport::ProgramResult result =
        Run({"config.parameter.set", "-section", "Database", "-key", "CacheSize", "-value", "42"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The save rewrites the target and keeps the link, instead of putting a regular file in its
    // place.
    EXPECT_TRUE(fs::is_symlink(Config()));
    EXPECT_EQ(testsupport::ReadTextFile(target),
              "[General]\nRootStoragePath=/srv\n\n[Database]\nCacheSize=42\n\n");
    const testsupport::ProgramResult get =
        Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(get.out, "42");
}

TEST_F(ConfigWriteSafetyTest, AReadOnlyFileIsNotRewritten) {
    const std::string original = testsupport::ReadTextFile(Config());
    // Read-only for everyone, so the save must refuse instead of replacing the file.
    ASSERT_EQ(::chmod(Config().c_str(), 0444), 0);
    const testsupport::ProgramResult result = Run({"config.parameter.set", "-key", "Answer", "-value", "42"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Failed to write configuration file: " + Config() + " (the file is read-only)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(Config()), original);
    struct stat status {};
    ASSERT_EQ(::stat(Config().c_str(), &status), 0);
    // The permission bits are unchanged after the refused save.
    EXPECT_EQ(status.st_mode & 0777, 0444u);
}

// A save killed half-way leaves its temporary file; the next save removes
// it (once it is old enough not to be another save under way).
TEST_F(ConfigWriteSafetyTest, TemporaryFilesOfAnInterruptedSaveAreRemoved) {
    const std::string stale = m_install / "conAbC123.TMP";
    const std::string recent = m_install / "conXyZ789.TMP";
    const std::string foreign = m_install / "conNotOurs.txt";
    for (const std::string& path : {stale, recent, foreign}) WriteTestFile(path, "[General]\nhalf");
    // One hour back; stale and foreign both get this age, while recent keeps the current time.
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, foreign.c_str(), old, 0), 0);
    const testsupport::ProgramResult result = Run({"config.parameter.set", "-key", "Answer", "-value", "42"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Only the old file named like a save's temporary goes: recent may belong to a save still
    // running, and foreign lacks the .TMP ending.
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
    std::vector<std::string> temporaries;
    for (const auto& entry : fs::directory_iterator(m_install.Path())) {
        const std::string name = entry.path().filename().string();
        // Any other .TMP file here would be a temporary that this save left behind.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".TMP" && name != "conXyZ789.TMP") {
            temporaries.push_back(name);
        }
    }
    EXPECT_TRUE(temporaries.empty()) << temporaries.front();
}

}  // namespace

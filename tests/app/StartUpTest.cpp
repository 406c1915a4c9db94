/*
 * Runs the built program in throwaway folders and checks what start-up leaves behind and what it
 * tolerates. The first case points PROGRAMDATA at a temporary folder for one "help" run, restores
 * the variable, then reads the single log file written there line by line. The second places a
 * hard link (or copy) of the binary in a temporary folder so that each branding-file variant sits
 * beside it. It then checks that absent, well-formed and damaged files all let "seeds.upload" run
 * to its own error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/util/Scrambler.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace {

namespace fs = std::filesystem;

TEST(StartUpTest, ACommandWritesItsRecordsIntoTheDataFoldersLog) {
    const testsupport::TempFolder temp;
    const fs::path data = temp.Path();
    // A null pointer, not an empty saved string, marks an unset variable, so the original state
    // can be restored exactly.
    const char* previous = std::getenv("PROGRAMDATA");
    const std::string saved = previous ? previous : "";
    setenv("PROGRAMDATA", data.c_str(), 1);
    const apptest::RunResult result = apptest::RunProgram({"help"});
    // Restored before any ASSERT can return early, so later tests never see PROGRAMDATA pointing
    // at the deleted folder.
    if (previous) setenv("PROGRAMDATA", saved.c_str(), 1);
    else unsetenv("PROGRAMDATA");
    EXPECT_EQ(result.exitCode, 0);

    const fs::path logs = data / "UnknownCompany/UnknownProduct/logs";
    const std::string base = fs::path(QUINDLE_BINARY).filename().string();
    // The "Protocol" logger never creates its folder.
    EXPECT_FALSE(fs::exists(logs / (base + ".Protocol")));
    // Each logger writes into a subfolder named after the binary, and one run is expected to make
    // exactly one file there.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(logs / base)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind(base + "_20", 0), 0u) << name;

    std::vector<std::string> texts;
    std::istringstream lines(testsupport::ReadTextFile(files[0]));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("] [L] ["), line.find("] ")) << line;
        // Keeps the text after the third bracketed field: for "[ts] [L] [x] text", the "] [L] ["
        // at 3 plus 6 gives 9, the next "] " is at 11, and 11 plus 2 gives "text".
        texts.push_back(line.substr(line.find("] ", line.find("] [L] [") + 6) + 2));
    }
    ASSERT_EQ(texts.size(), 4u);
    // Only the prefix is compared, so the version number may change freely.
    EXPECT_EQ(texts[0].rfind("Logging started: " + base + ", version ", 0), 0u);
    EXPECT_EQ(texts[1], "{help} Command processing started.");
    EXPECT_EQ(texts[2], "{help} Command processing finished.");
    EXPECT_EQ(texts[3].rfind("Logging finished: " + base + ", version ", 0), 0u);
}

}  // namespace

namespace {

// The branding file is read during start-up; neither a good nor a damaged
// one may keep the commands from running.
TEST(StartUpTest, AnyBrandingFileLetsTheCommandsRun) {
    const testsupport::TempFolder temp;
    const fs::path folder = temp.Path();
    const fs::path binary = folder / "quindle";
    std::error_code error;
    // A hard link costs nothing; when linking fails, for example across file systems, the binary
    // is copied instead.
    fs::create_hard_link(QUINDLE_BINARY, binary, error);
    if (error) fs::copy_file(QUINDLE_BINARY, binary);
    // An empty content means no file is written at all (see the check before writing). The middle
    // file scrambles "p800" on its own and then the whole text with the initial key.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"none", ""},
        {"with both certificates",
         BrandingConfig::Scramble("p800=" + Scrambler().Scramble("-----BEGIN CERTIFICATE-----\nX\n") +
                                      "\np801=second\n",
                                  BrandingConfig::GetInitialKey())},
        {"damaged", std::string("\xff\x00\x17garbage\n", 11)},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        // Removes the previous variant's file so the "none" case really runs without one.
        fs::remove(folder / "Backup.Branding.config");
        if (!content.empty()) std::ofstream(folder / "Backup.Branding.config", std::ios::binary) << content;
        // The nonexistent path makes "seeds.upload" fail only once it lists the folder, so exit
        // code 1 with that message proves start-up let the command run.
        const apptest::RunResult result = testsupport::RunProgram(
            {binary.string(), "seeds.upload", "-path", "/nonexistent", "-threadscount", "1"});
        EXPECT_EQ(result.exitCode, 1);
        // A damaged file is said once before the command runs.
        const std::string warning = name == "damaged" ? "Warning: The branding file \"" +
                                                            (folder / "Backup.Branding.config").string() +
                                                            "\" could not be read: Bad branding file format (" +
                                                            (folder / "Backup.Branding.config").string() + ")\n"
                                                      : std::string();
        // The whole error stream is compared, so a warning for the good file, or a second one for
        // the damaged file, would fail the case.
        EXPECT_EQ(result.err, warning +
                                  "Error: Command `seeds.upload' failed: Failed to list directory: No such file or "
                                  "directory (/nonexistent)\n");
    }
}

}  // namespace

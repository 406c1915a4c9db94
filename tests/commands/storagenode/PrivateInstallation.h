#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/util/FileTestSupport.h"
#include "tests/support/ProgramRun.h"

// A private installation of the program (its own program folder with its
// own configuration files) and its own data folder (PROGRAMDATA). The
// program under test is the one built beside the tests, or the one named
// by QUINDLE_UNDER_TEST (to show that a case fails on an older build).
class PrivateInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        const char* other = std::getenv("QUINDLE_UNDER_TEST");
        InstallProgram(other != nullptr ? other : QUINDLE_BINARY, Binary());
        ::setenv("PROGRAMDATA", m_data.Path().c_str(), 1);
        WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n");
    }

    // A hard link where the file system allows one: a copy of the sanitized
    // program is half a gigabyte written again for every case.
    static void InstallProgram(const std::string& program, const std::string& target) {
        std::error_code error;
        std::filesystem::create_hard_link(program, target, error);
        if (error) std::filesystem::copy_file(program, target);
    }

    // The configuration file as SetUp writes it, with these lines in its
    // "Network" section.
    void WriteNetworkSettings(const std::string& lines) {
        WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Network]\n" + lines);
    }
    // For the cases whose program loses connections to the management
    // service: it cannot take the tests' clock, and would wait 5 s before
    // each reconnection (and 1 s before each log-in tried again).
    static constexpr const char* kShortReconnectPause = "ReconnectPauseMilliseconds=50\n";

    std::string Binary() const { return m_install / "quindle"; }
    std::string Config() const { return m_install / "config.ini"; }
    std::string SecureConfig() const { return m_install / "secure_config.ini"; }
    std::string Branding() const { return m_install / "Backup.Branding.config"; }
    std::string DefaultLogs() const { return m_data / "UnknownCompany/UnknownProduct/logs"; }

    testsupport::ProgramResult Run(std::vector<std::string> arguments,
                                   const testsupport::ProgramRunOptions& options = {}) {
        arguments.insert(arguments.begin(), Binary());
        testsupport::ProgramRunOptions bounded = options;
        // A hanging program fails its case instead of the whole run; a
        // seeding run on a loaded machine may take a good part of a minute.
        if (bounded.timeLimitSeconds == 0) bounded.timeLimitSeconds = 180;
        return testsupport::RunProgram(arguments, bounded);
    }

    // As the unprivileged user "nobody" (setpriv), for permission cases.
    testsupport::ProgramResult RunAsNobody(std::vector<std::string> arguments) {
        m_install.OpenToEveryone();
        m_scratch.OpenToEveryone();
        const std::vector<std::string> prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                 "--clear-groups", Binary()};
        arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = 60;
        return testsupport::RunProgram(arguments, options);
    }

    // Every file below a folder, read whole, for "is this text anywhere".
    static std::string AllFileText(const std::string& folder) {
        std::string text;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error)) text += testsupport::ReadTextFile(it->path().string());
        }
        return text;
    }

    static size_t CountOf(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            ++count;
        }
        return count;
    }

    testsupport::TempFolder m_install;
    testsupport::TempFolder m_data;
    testsupport::TempFolder m_storage;
    testsupport::TempFolder m_scratch;
};

#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/core/util/FileTestSupport.h"
#include "tests/support/ProgramRun.h"

// A private nginx prefix ("<prefix>/conf/nginx.conf") whose configuration
// Debian's nginx checks with "nginx -t", and files aged with "touch -d".
class NginxPrefix {
public:
    NginxPrefix() { std::filesystem::create_directories(Path() + "/logs"); }

    std::string Path() const { return m_folder / "nginx"; }
    std::string Conf() const { return Path() + "/conf/nginx.conf"; }

    // A whole nginx.conf around the given lines of the http block.
    void WriteConf(const std::string& httpLines, const std::string& before = std::string()) const {
        std::filesystem::create_directories(Path() + "/conf");
        WriteTestFile(Conf(), before + "pid " + Path() + "/logs/nginx.pid;\nerror_log " + Path() +
                                  "/logs/error.log;\nevents { worker_connections 16; }\nhttp {\n" +
                                  httpLines + "\n  server { listen 127.0.0.1:18099; }\n}\n");
    }

    // "nginx -t" over a configuration file with this prefix; "" when
    // accepted, else what nginx said.
    std::string Check(const std::string& conf = std::string()) const {
        const testsupport::ProgramResult result =
            testsupport::RunProgram({"/usr/sbin/nginx", "-t", "-q", "-p", Path() + "/", "-e",
                                     Path() + "/logs/error.log", "-c", conf.empty() ? Conf() : conf},
                                    testsupport::ProgramRunOptions{"", 30});
        return result.exitCode == 0 ? std::string() : "exit " + std::to_string(result.exitCode) + ": " + result.err;
    }

private:
    testsupport::TempFolder m_folder;
};

// Sets a file's times to `seconds` before now.
inline void AgeFile(const std::string& path, int64_t seconds) {
    const int64_t when = static_cast<int64_t>(std::time(nullptr)) - seconds;
    const testsupport::ProgramResult result =
        testsupport::RunProgram({"/usr/bin/touch", "-d", "@" + std::to_string(when), path}, {"", 30});
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

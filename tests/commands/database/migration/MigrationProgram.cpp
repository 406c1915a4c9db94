#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace migrationtest {

namespace fs = std::filesystem;

MigrationProgramFolder::MigrationProgramFolder() {
    std::error_code error;
    fs::create_hard_link(QUINDLE_BINARY, Program(), error);
    if (error) fs::copy_file(QUINDLE_BINARY, Program());
    // The program reads its configuration from its own folder.
    std::ofstream(m_folder.Path() / "secure_config.ini") << "[EncryptionKeys]\nUserPasswordEncryptionKey=end-to-end key\n";
    std::ofstream(m_folder.Path() / "config.ini") << "[Logging]\nLogsLocation=" << Path("logs") << "\n";
    fs::create_directories(Path("db"));
}

std::string MigrationProgramFolder::Program() const { return (m_folder.Path() / "quindle").string(); }

std::string MigrationProgramFolder::Path(const std::string& name) const { return (m_data.Path() / name).string(); }

std::vector<std::string> MigrationProgramFolder::Migration(const std::string& target) const {
    std::vector<std::string> command = {Program(), "cloud.sql.migration", "-codebase-db-path", Path("db")};
    const char* names[] = {"audit", "management", "notification", "aggregation", "stat-history"};
    for (const char* name : names) {
        command.push_back(std::string("-") + name + "-db-uri");
        command.push_back("sqlite://" + Path(target + "-" + name + ".db"));
    }
    return command;
}

std::vector<std::string> MigrationProgramFolder::LogLines() const {
    std::vector<fs::path> files;
    if (fs::exists(Path("logs"))) {
        for (const auto& entry : fs::recursive_directory_iterator(Path("logs"))) {
            if (entry.is_regular_file() && entry.path().extension() == ".log") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        std::ifstream stream(file);
        // "[date time] [L] [thread] text"
        for (std::string line; std::getline(stream, line);) {
            const size_t level = line.find("] [");
            const size_t thread = level == std::string::npos ? level : line.find("] [", level + 3);
            if (thread == std::string::npos) {
                lines.push_back("? " + line);
                continue;
            }
            const size_t text = line.find("] ", thread + 3);
            lines.push_back(line.substr(level + 3, thread - level - 3) + " " +
                            (text == std::string::npos ? std::string() : line.substr(text + 2)));
        }
    }
    return lines;
}

MigrationProcess::MigrationProcess(const std::vector<std::string>& command) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    m_out = pipeEnds[0];
    if (error != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + command[0]);
    }
}

MigrationProcess::~MigrationProcess() {
    Kill();
    close(m_out);
}

bool MigrationProcess::WaitForText(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_output.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    return true;
}

int MigrationProcess::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Until the pipe closes, which the program's end does.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
    }
    int status = 0;
    while (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MigrationProcess::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void MigrationProcess::Pause() {
    if (m_pid > 0) kill(m_pid, SIGSTOP);
}

void MigrationProcess::Resume() {
    if (m_pid > 0) kill(m_pid, SIGCONT);
}

bool MigrationProcess::ReadSome(int timeoutMs) {
    pollfd entry{m_out, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t read = ::read(m_out, buffer, sizeof buffer);
    if (read <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(read));
    return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace migrationtest

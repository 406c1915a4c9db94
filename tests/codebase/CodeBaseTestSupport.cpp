#include "CodeBaseTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>

#include "core/logging/AssertionHook.h"

extern char** environ;

namespace codebase_test {

namespace {

std::mutex g_assertionMutex;
std::vector<std::string> g_assertions;

void Record(const char*, int, const char* expression) {
    std::lock_guard<std::mutex> lock(g_assertionMutex);
    g_assertions.emplace_back(expression);
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "codebase-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

AssertionRecorder::AssertionRecorder() {
    g_assertions.clear();
    SetAssertionCallback(&Record);
}

AssertionRecorder::~AssertionRecorder() {
    SetAssertionCallback(nullptr);
}

const std::vector<std::string>& AssertionRecorder::Expressions() const {
    return g_assertions;
}

std::string RunProgram(const std::vector<std::string>& arguments, int* exitCode) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    int status = 127;
    if (spawned == 0) {
        ::waitpid(pid, &status, 0);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    if (exitCode != nullptr) {
        *exitCode = status;
    }
    return output;
}

}  // namespace codebase_test

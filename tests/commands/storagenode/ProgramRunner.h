#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

// Runs a program with an argument vector (no shell) and collects its
// standard output, standard error and exit code.
struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where the output goes and how long the program may take; a program
// still running at the time limit is killed and reported with exit code -2.
struct ProgramRunOptions {
    std::string stdoutPath;  // empty: a file in the scratch folder
    int timeLimitSeconds = 0;  // 0: no limit
};

inline pid_t SpawnProgram(const std::vector<std::string>& arguments, const std::string& outPath,
                          const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

// The exit code, or -2 when the time limit (0: none) ran out and the
// program was killed.
inline int WaitForProgram(pid_t pid, int timeLimitSeconds) {
    int status = 0;
    if (timeLimitSeconds <= 0) {
        waitpid(pid, &status, 0);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::string& scratchFolder,
                                const ProgramRunOptions& options = ProgramRunOptions()) {
    const std::string outPath = options.stdoutPath.empty() ? scratchFolder + "/stdout.txt" : options.stdoutPath;
    const std::string errPath = scratchFolder + "/stderr.txt";
    const pid_t pid = SpawnProgram(arguments, outPath, errPath);
    ProgramResult result;
    result.exitCode = WaitForProgram(pid, options.timeLimitSeconds);
    if (options.stdoutPath.empty()) result.out = ReadTextFile(outPath);
    result.err = ReadTextFile(errPath);
    return result;
}

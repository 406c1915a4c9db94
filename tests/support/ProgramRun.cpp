#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace testsupport {

ProgramResult RunProgram(const std::vector<std::string>& command, const ProgramRunOptions& options) {
    // Files rather than pipes: a program that fills one output while the
    // other is read cannot stall.
    const TempFolder folder;
    const std::string outPath = options.stdoutPath.empty() ? folder.File("stdout.txt") : options.stdoutPath;
    const std::string errPath = folder.File("stderr.txt");
    std::vector<std::string> line = command;
    if (options.fileSizeLimitBytes != 0) {
        const std::vector<std::string> limited = {
            "/usr/bin/prlimit", "--fsize=" + std::to_string(options.fileSizeLimitBytes), "--"};
        line.insert(line.begin(), limited.begin(), limited.end());
    }
    const pid_t pid = SpawnProgram(line, outPath, errPath);
    ProgramResult result;
    result.exitCode = WaitForProgram(pid, options.timeLimitSeconds);
    if (options.stdoutPath.empty()) result.out = ReadTextFile(outPath);
    result.err = ReadTextFile(errPath);
    return result;
}

ProgramResult RunShell(const std::string& commandLine, const ProgramRunOptions& options) {
    return RunProgram({"/bin/sh", "-c", commandLine}, options);
}

std::string ShellOutput(const std::string& commandLine) {
    const ProgramResult result = RunShell(commandLine);
    std::cerr << result.err;
    return result.out;
}

namespace {

// `ownGroup`: the program leads a process group of its own, which one kill
// ends with everything it started.
pid_t Spawn(const std::vector<std::string>& command, const std::string& outPath, const std::string& errPath,
            bool ownGroup) {
    if (command.empty()) throw std::invalid_argument("no program to run");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A program past its file-size limit is ended by the signal unless it
    // sees to it itself: a test must see what the program does.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + command[0]);
    return pid;
}

}  // namespace

pid_t SpawnProgram(const std::vector<std::string>& command, const std::string& outPath,
                   const std::string& errPath) {
    return Spawn(command, outPath, errPath, false);
}

int WaitForProgram(pid_t pid, int timeLimitSeconds) {
    int status = 0;
    if (timeLimitSeconds <= 0) {
        ::waitpid(pid, &status, 0);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PeakMemoryRun RunMeasuringPeakMemory(const std::vector<std::string>& command, const std::string& outPath,
                                     const std::string& errPath, int timeLimitSeconds,
                                     const std::function<bool()>& interruptWhen) {
    // GNU time starts the command and reads its peak: a child started from
    // this process is charged this process's resident memory up to its exec
    // (the kernel keeps that high-water mark across the exec), which would
    // measure how far the test program has grown instead of the command.
    const TempFolder folder;
    const std::string peakPath = folder.File("peak.txt");
    std::vector<std::string> measured = {"/usr/bin/time", "--quiet", "--format=%M", "--output=" + peakPath};
    measured.insert(measured.end(), command.begin(), command.end());
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const std::string restore = inherited != nullptr ? inherited : "";
    ::setenv("ASAN_OPTIONS", (restore + (restore.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
    const pid_t pid = Spawn(measured, outPath, errPath, true);
    if (inherited != nullptr) {
        ::setenv("ASAN_OPTIONS", restore.c_str(), 1);
    } else {
        ::unsetenv("ASAN_OPTIONS");
    }
    int status = 0;
    PeakMemoryRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    pid_t done = 0;
    bool interrupted = false;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (!interrupted && interruptWhen && interruptWhen()) {
            // GNU time ignores it and goes on waiting for the program.
            ::kill(-pid, SIGINT);
            interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        run.exitCode = -2;
        return run;
    }
    // GNU time ends with the command's exit code, or 128 and the signal's number.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.exitCode = code >= 128 ? -1 : code;
    std::ifstream peak(peakPath);
    peak >> run.peakKiB;
    return run;
}

bool StopWhen(pid_t pid, const std::function<bool()>& reached) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!reached()) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ::kill(pid, SIGSTOP);
        int status = 0;
        if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return false;
        if (reached()) return true;
        ::kill(pid, SIGCONT);
    }
    return false;
}

}  // namespace testsupport

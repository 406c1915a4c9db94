#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TextFile.h"

namespace testsupport {

struct ProgramResult {
    // -1 when a signal ended the program, -2 when its time limit ran out.
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct ProgramRunOptions {
    // Standard output goes to this file instead of ProgramResult::out.
    std::string stdoutPath;
    // 0: none; a program still running then is killed.
    int timeLimitSeconds = 0;
    // 0: none; else the largest file the program may write (RLIMIT_FSIZE,
    // set before it starts, through prlimit).
    unsigned long fileSizeLimitBytes = 0;
};

// Runs a program (no shell; a name without a slash is looked up in PATH)
// with its arguments, standard input from /dev/null and both outputs
// captured. Throws when the program cannot be started. Every program this
// file starts gets SIGXFSZ at its default disposition, as from a shell,
// whatever this process has.
ProgramResult RunProgram(const std::vector<std::string>& command, const ProgramRunOptions& options = {});

// Runs a command line through /bin/sh, otherwise as RunProgram.
ProgramResult RunShell(const std::string& commandLine, const ProgramRunOptions& options = {});
// The standard output of a command line run through /bin/sh; its standard
// error goes on to ours, for the test's log.
std::string ShellOutput(const std::string& commandLine);

// Starts a program with its outputs in the given files and returns at once.
pid_t SpawnProgram(const std::vector<std::string>& command, const std::string& outPath,
                   const std::string& errPath);

// The exit code of a started program, or -2 when the time limit (0: none)
// ran out and the program was killed.
int WaitForProgram(pid_t pid, int timeLimitSeconds);

struct PeakMemoryRun {
    // As WaitForProgram's result.
    int exitCode = -1;
    // The program's peak resident memory in KiB.
    long peakKiB = 0;
};

// Runs a program as SpawnProgram does and measures its own peak resident
// memory (through GNU time, so that the test program's size at the start
// does not count). The address sanitizer's quarantine is turned off in the
// child, so freed memory it would keep back does not count as the program's.
// A program that runs until it is stopped (a monitor) is sent SIGINT once
// `interruptWhen` holds; it is asked while the program runs.
PeakMemoryRun RunMeasuringPeakMemory(const std::vector<std::string>& command, const std::string& outPath,
                                     const std::string& errPath, int timeLimitSeconds,
                                     const std::function<bool()>& interruptWhen = nullptr);

// Stops the process at a moment when `reached` holds (checked again while
// it is stopped); false when the process ended first or five minutes
// passed. The process runs freely until `reached` is first seen, so that a
// starved machine does not keep it stopped most of the time.
bool StopWhen(pid_t pid, const std::function<bool()>& reached);

}  // namespace testsupport

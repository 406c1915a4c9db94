#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A program started with its standard output on a pipe, so that a case can
// act on what it says while it runs: wait for a line, hold it, kill it
// (SIGKILL) at a chosen point. Killed at the end if still running.
class ChildProgram {
public:
    enum class Errors { ToOutput, Dropped };

    explicit ChildProgram(const std::vector<std::string>& command, Errors errors = Errors::ToOutput);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads until the output holds `text` or the time is up; true when found.
    bool WaitForText(const std::string& text, int timeoutMs);
    // The exit code once the program ended by itself; -1 when it had to be
    // killed at the end of the time or died of a signal.
    int Wait(int timeoutMs);
    // True once the program has ended (it is then reaped).
    bool Ended();
    void Kill();
    // Sends the signal (a held program is let go on to take it) and returns
    // the wait status once the program has ended.
    int EndBy(int signal);
    // Holds the program where it is (SIGSTOP) and lets it go on (SIGCONT).
    void Pause();
    void Resume();

    const std::string& Output() const { return m_output; }

private:
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
};

}  // namespace testsupport

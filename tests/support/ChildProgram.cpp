/*
 * Starts a program with posix_spawnp, with standard input from /dev/null and standard output, and
 * optionally standard error, on a pipe whose read end the object keeps. Output builds up in
 * m_output only while WaitForText or Wait pull it in through ReadSome. The pid becomes -1 once the
 * child is reaped, and every signalling method checks this, so a reaped pid is never signalled
 * again.
 */
#include "tests/support/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Goes to zero or below once the end has passed, which callers treat as time up.
int MillisecondsUntil(std::chrono::steady_clock::time_point end) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
            .count());
}

}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& command, Errors errors) {
    if (command.empty()) throw std::invalid_argument("no program to run");
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The parent closes its copy of the write end after spawning, so the pipe reports end of file
    // once the child's copies are gone.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    if (errors == Errors::ToOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // posix_spawnp looks up a name without a slash in PATH and returns an error number instead of
    // setting errno.
    const int error = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    m_out = pipeEnds[0];
    // The destructor does not run after a throw from here, so the read end is closed and the pid
    // reset before throwing.
    if (error != 0) {
        m_pid = -1;
        ::close(m_out);
        throw std::runtime_error("cannot start " + command[0]);
    }
}

ChildProgram::~ChildProgram() {
    Kill();
    ::close(m_out);
}

bool ChildProgram::WaitForText(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches all output so far on each pass, so text split across reads or read by an earlier
    // call still matches.
    while (m_output.find(text) == std::string::npos) {
        const int left = MillisecondsUntil(end);
        // ReadSome also fails at end of file, so a child that exits without printing the text ends
        // the wait early.
        if (left <= 0 || !ReadSome(left)) return false;
    }
    return true;
}

int ChildProgram::Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Until the pipe closes, which the program's end does.
    for (;;) {
        const int left = MillisecondsUntil(end);
        if (left <= 0 || !ReadSome(left)) break;
    }
    int status = 0;
    // End of file does not prove the child has exited, so it is polled every 20 ms until the same
    // deadline, then killed, which gives -1.
    while (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProgram::Ended() {
    if (m_pid <= 0) return true;
    // Only a return equal to the pid means the child was reaped here; 0 (still running) or an
    // error leaves m_pid as it is.
    if (::waitpid(m_pid, nullptr, WNOHANG) != m_pid) return false;
    m_pid = -1;
    return true;
}

void ChildProgram::Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

int ChildProgram::EndBy(int signal) {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signal);
    ::kill(m_pid, SIGCONT);
    int status = -1;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

void ChildProgram::Pause() {
    if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

void ChildProgram::Resume() {
    if (m_pid > 0) ::kill(m_pid, SIGCONT);
}

bool ChildProgram::ReadSome(int timeoutMs) {
    pollfd entry{m_out, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t read = ::read(m_out, buffer, sizeof buffer);
    if (read <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(read));
    return true;
}

}  // namespace testsupport

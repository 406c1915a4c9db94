#include "platform/ProcessSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {

namespace {

// Frees the spawn attributes however the start ends.
class FileActions {
public:
    FileActions() { m_error = ::posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() {
        if (m_error == 0) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    int Error() const { return m_error; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    int m_error = 0;
};

int PlaceStream(posix_spawn_file_actions_t* actions, int source, int target, bool anyGiven) {
    if (source >= 0) {
        // dup2 clears close-on-exec on the target, so the child keeps it.
        return ::posix_spawn_file_actions_adddup2(actions, source, target);
    }
    if (anyGiven) {
        return ::posix_spawn_file_actions_addopen(actions, target, "/dev/null",
                                                  target == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    return 0;
}

}  // namespace

int SpawnProcess(const SpawnRequest& request, pid_t& processId) {
    if (request.arguments.empty() || request.arguments.front().empty()) {
        return ENOENT;
    }
    FileActions actions;
    if (actions.Error() != 0) {
        return actions.Error();
    }
    const bool anyGiven =
        request.standardInput >= 0 || request.standardOutput >= 0 || request.standardError >= 0;
    int error = PlaceStream(actions.Get(), request.standardInput, 0, anyGiven);
    if (error == 0) {
        error = PlaceStream(actions.Get(), request.standardOutput, 1, anyGiven);
    }
    if (error == 0) {
        error = PlaceStream(actions.Get(), request.standardError, 2, anyGiven);
    }
    if (error == 0 && !request.workingDirectory.empty()) {
        error = ::posix_spawn_file_actions_addchdir_np(actions.Get(),
                                                       request.workingDirectory.c_str());
    }
    if (error != 0) {
        return error;
    }

    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 1);
    for (const std::string& argument : request.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    error = ::posix_spawnp(&child, argv.front(), actions.Get(), nullptr, argv.data(), environ);
    if (error != 0) {
        return error;
    }
    processId = child;
    return 0;
}

}  // namespace platform

#include "platform/ProcessList.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform {

namespace {

bool IsProcessFolderName(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return true;
}

int ReadLink(const std::string& path, std::string& target) {
    std::string buffer(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return errno;
    }
    buffer.resize(static_cast<size_t>(length));
    target = buffer;
    return 0;
}

// The parent id from /proc/<pid>/stat: the fields after the command name,
// which may itself hold blanks and parentheses, so the last ')' is the anchor.
bool ReadParentId(const std::string& folder, uint32_t& parentId) {
    std::ifstream file(folder + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return false;
    }
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long long parent = 0;
    if (!(rest >> state >> parent) || parent < 0) {
        return false;
    }
    parentId = static_cast<uint32_t>(parent);
    return true;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int ListProcesses(std::vector<ProcessEntry>& entries, const std::string& procRoot) {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(procRoot.c_str()), &::closedir);
    if (!folder) {
        return errno;
    }
    entries.clear();
    for (;;) {
        // readdir reports failure only through errno, and reading a process
        // that ended meanwhile leaves ENOENT behind, so clear it every time.
        errno = 0;
        const dirent* item = ::readdir(folder.get());
        if (item == nullptr) {
            return errno;
        }
        if (!IsProcessFolderName(item->d_name)) {
            continue;
        }
        const std::string path = procRoot + "/" + item->d_name;
        ProcessEntry entry;
        entry.processId = static_cast<uint32_t>(std::strtoul(item->d_name, nullptr, 10));
        if (!ReadParentId(path, entry.parentProcessId)) {
            continue;  // ended meanwhile
        }
        std::string executable;
        if (ReadLink(path + "/exe", executable) == 0 && !executable.empty()) {
            entry.executableName = BaseName(executable);
        } else {
            std::ifstream comm(path + "/comm");
            std::getline(comm, entry.executableName);
        }
        entries.push_back(std::move(entry));
    }
}

int ProcessExecutablePath(pid_t processId, std::string& path) {
    return ReadLink("/proc/" + std::to_string(processId) + "/exe", path);
}

int ProcessResidentBytes(pid_t processId, uint64_t& bytes) {
    const std::string path = "/proc/" + std::to_string(processId) + "/status";
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), &std::fclose);
    if (!file) {
        return errno;
    }
    bytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        unsigned long long kibibytes = 0;
        char unit[8] = {};
        if (std::sscanf(line, "VmRSS: %llu %7s", &kibibytes, unit) == 2) {
            if (std::string(unit) != "kB") {
                return EINVAL;
            }
            bytes = kibibytes * 1024ULL;
            return 0;
        }
    }
    return 0;
}

}  // namespace platform

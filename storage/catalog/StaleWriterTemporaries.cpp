#include "storage/catalog/StaleWriterTemporaries.h"

#include <cerrno>
#include <climits>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/PathJoin.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "platform/Files.h"
#include "platform/ProcessImage.h"
#include "platform/Signals.h"

namespace StaleWriterTemporaries {

namespace {

// Folders listed by this process, far fewer than this in practice; past
// it the record starts again and a folder may be listed once more.
constexpr size_t kRememberedFolders = 8192;

// A folder's left-over temporaries found when it was listed, by target.
using LeftOvers = std::map<std::string, std::vector<std::string>>;

struct ListedFolders {
    std::mutex lock;
    std::unordered_map<std::string, LeftOvers> folders;
};

ListedFolders& Listed() {
    static ListedFolders listed;
    return listed;
}

bool AllDigits(const std::string& text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Another process's id that names no running process (signal 0 finds none).
bool WriterHasEnded(int64_t processId) {
    return processId != platform::CurrentProcessId() && platform::SendNativeSignal(processId, 0) == ESRCH;
}

// The temporary's name split at its ".<pid>-<n>" end; false for any other name.
bool SplitTemporaryName(const std::string& name, const std::string& prefix, std::string& leaf, int64_t& processId) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || !AllDigits(name, dash + 1, name.size())) return false;
    const size_t point = name.rfind('.', dash);
    if (point == std::string::npos || point < prefix.size() + 1 || !AllDigits(name, point + 1, dash)) return false;
    // A process id is a positive int; longer digit runs are no writer's.
    if (dash - point - 1 > 10) return false;
    const int64_t id = std::stoll(name.substr(point + 1, dash - point - 1));
    if (id <= 0 || id > INT_MAX) return false;
    leaf = name.substr(prefix.size(), point - prefix.size());
    processId = id;
    return true;
}

LeftOvers FindLeftOvers(const std::string& folder, const std::string& prefix) {
    LeftOvers found;
    std::vector<platform::FolderEntry> entries;
    if (platform::ListFolder(folder.empty() ? "." : folder, entries).Failed()) return found;
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.exists || !entry.isRegularFile || entry.isSymbolicLink) continue;
        std::string leaf;
        int64_t processId = 0;
        if (SplitTemporaryName(entry.name, prefix, leaf, processId) && WriterHasEnded(processId)) {
            found[leaf].push_back(entry.name);
        }
    }
    return found;
}

}  // namespace

bool IsTemporaryOf(const std::string& name, const std::string& prefix, const std::string& leaf,
                   int64_t& processId) {
    std::string named;
    int64_t id = 0;
    if (!SplitTemporaryName(name, prefix, named, id) || named != leaf) return false;
    processId = id;
    return true;
}

void RemoveFor(const std::string& folder, const std::string& prefix, const std::string& leaf) {
    try {
        ListedFolders& listed = Listed();
        const std::string key = prefix + '\n' + folder;
        std::vector<std::string> names;
        {
            std::unique_lock<std::mutex> lock(listed.lock);
            auto known = listed.folders.find(key);
            if (known == listed.folders.end()) {
                lock.unlock();
                LeftOvers found = FindLeftOvers(folder, prefix);
                lock.lock();
                if (listed.folders.size() >= kRememberedFolders) listed.folders.clear();
                known = listed.folders.emplace(key, std::move(found)).first;
            }
            const auto ofLeaf = known->second.find(leaf);
            if (ofLeaf == known->second.end()) return;
            names = std::move(ofLeaf->second);
            known->second.erase(ofLeaf);
        }
        for (const std::string& name : names) {
            int64_t processId = 0;
            // Asked again: the id may have been given to a new process since.
            if (!IsTemporaryOf(name, prefix, leaf, processId) || !WriterHasEnded(processId)) continue;
            const std::string path = JoinPath(folder, name);
            FileSystemHelper::Remove(path);
            LogRecordStart(LogLevel::Log) << "Removed \"" << path << "\", left by a writer that no longer runs";
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "Left-over temporaries of \"" << folder << "/" << leaf
                                          << "\" not removed: " << failure.what();
    }
}

}  // namespace StaleWriterTemporaries

/*
 * Walks /proc/self/fd and counts links whose target starts with the folder plus a slash, so a
 * sibling such as "folder2" does not match; links that cannot be read are skipped.
 */
#include "tests/support/OpenFiles.h"

#include <filesystem>
#include <system_error>

namespace testsupport {

size_t OpenFilesIn(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder + "/", 0) == 0) ++count;
    }
    return count;
}

}  // namespace testsupport

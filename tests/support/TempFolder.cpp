#include "tests/support/TempFolder.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The memory folder of the test run (scripts/run-tests makes one in
// /dev/shm and checks it for what the cases leave), or /dev/shm itself
// outside such a run, when it is writable and has room for a test's files;
// otherwise the temporary folder.
fs::path MemoryOrTemporary() {
    const char* own = std::getenv(kMemoryFolderVariable);
    const fs::path memory = own != nullptr && *own != '\0' ? fs::path(own) : fs::path("/dev/shm");
    struct statvfs stats {};
    if (::access(memory.c_str(), W_OK) == 0 && ::statvfs(memory.c_str(), &stats) == 0 &&
        static_cast<uint64_t>(stats.f_bavail) * stats.f_frsize >= (uint64_t{256} << 20)) {
        return memory;
    }
    return fs::temp_directory_path();
}

}  // namespace

TempFolder::TempFolder(Place place)
    : TempFolder(place == Place::Memory ? MemoryOrTemporary() : fs::temp_directory_path()) {}

TempFolder::TempFolder(const fs::path& parent) {
    std::string pattern = (parent / "quindle-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder in " + parent.string());
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(m_path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(m_path, error);
}

void TempFolder::OpenToEveryone() const {
    fs::permissions(m_path, fs::perms::all);
}

}  // namespace testsupport

// Feeds arbitrary bytes as a change-log head file: the keeper must fall
// back to its start heads for anything it cannot use, and read back what it
// writes itself. Nothing may crash or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/LocalSettings.h"
#include "core/config/Settings.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"

namespace {

const std::string& FuzzFolder() {
    static const std::string folder = [] {
        const std::string path = std::filesystem::temp_directory_path().string() + "/changelog-head-fuzz-" +
                                 std::to_string(::getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings;
    settings.GetMutableEntry("PathToLocalDatabaseStorage").Set(FuzzFolder());
    const LocalSettings local(settings);
    DbChangeLog::BackupRegisterChangeLogHeadKeeper keeper(1, local);
    {
        std::ofstream file(keeper.GetPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const DbChangeLog::ChangeLogHead head = keeper.GetHead();
    if (!head.IsSpecified()) std::abort();
    keeper.SetHead(head);
    const DbChangeLog::ChangeLogHead again = keeper.GetHead();
    if (again.Head != head.Head || again.Revision != head.Revision) std::abort();
    return 0;
}

// Feeds arbitrary bytes as a change-log head file: the keeper must fall
// back to its start heads for anything it cannot use, and read back what it
// writes itself. Nothing may crash or leak.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/config/LocalSettings.h"
#include "core/config/Settings.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"

namespace {

// A scratch folder of this process's own, removed when the process exits.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "changelog-head-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& FuzzFolder() {
    static const ScratchFolder folder;
    return folder.Path();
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

// Feeds arbitrary bytes as a change-log head file: the keeper must fall
// back to its start heads for anything it cannot use, and read back what it
// writes itself. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "core/config/LocalSettings.h"
#include "core/config/Settings.h"
#include "storage/backupregister/changelog/ChangeLogHeadFile.h"

namespace {

// A scratch folder of this process's own, removed when the process exits.
std::string FuzzFolder() {
    static const ScratchFolder folder("changelog-head-fuzz");
    return folder.Path().string();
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

#include "core/config/ProgramFolders.h"

#include "base/PathJoin.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/ProductFolders.h"

namespace {

std::string Join(const std::string& left, const std::string& component) {
    using namespace PathJoinEdges;
    return JoinPath(left, component, kDriveFolder | kEmptyNameKeepsFolder | kSlashLedName);
}

}  // namespace

std::string GetProgramFolder() { return GetProgramFolderPath(); }

std::string GetDataFolderText() { return GetDataFolder(); }

std::string GetSpecialFolderText(int kind) { return GetSpecialFolder(kind); }

std::string GetLogsFolder() { return Join(GetDataFolder(), "logs"); }

std::string GetLocalStorageFolder(const std::string& folderName, bool create) {
    return CreateFolderIfAsked(Join(Join(GetDataFolder(), "storage"), folderName), create);
}

std::string GetDefaultBrandingFilePath() {
    return Join(GetProgramFolder(), "Backup.Branding.config");
}

std::string GetTemporaryFolder() { return CreateFolderIfAsked(GetTemporaryFolderPath(false), true); }

std::string CreateFolderIfAsked(const std::string& path, bool create) {
    if (create) FileSystemHelper::CreateDirectoriesIfMissing(path);
    return path;
}

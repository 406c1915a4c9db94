#include "base/PathJoin.h"

std::string JoinPath(const std::string& folder, const std::string& name, unsigned edges) {
    using namespace PathJoinEdges;
    if (folder.empty()) return name;
    if ((edges & kEmptyNameKeepsFolder) && name.empty()) return folder;
    const bool folderEnds = folder.back() == '/' || ((edges & kDriveFolder) && folder.back() == ':');
    const bool nameStarts = !name.empty() && (((edges & kSlashLedName) && name.front() == '/') ||
                                              ((edges & kBackslashLedName) && name.front() == '\\'));
    if (folderEnds || nameStarts) return folder + name;
    return folder + "/" + name;
}

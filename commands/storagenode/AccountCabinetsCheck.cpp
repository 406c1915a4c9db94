#include "commands/storagenode/AccountCabinetsCheck.h"

#include <filesystem>
#include <utility>
#include <sstream>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "base/PathJoin.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/LocalCatalogGuard.h"

namespace {

const char kCheckedListName[] = "checked_cabinets.txt";
const char kCabinetCheckPrefix[] = "[Cabinet validation] ";

}  // namespace

AccountCabinetsCheck::AccountCabinetsCheck(std::string account, std::string storage, std::string pocket,
                                           std::string folderName, bool readOnly)
    : m_account(std::move(account)),
      m_storage(std::move(storage)),
      m_pocket(std::move(pocket)),
      m_folderName(std::move(folderName)),
      m_readOnly(readOnly) {}

int64_t AccountCabinetsCheck::Run() {
    const std::string folder = JoinPath(m_storage, m_folderName);
    const std::string listPath = JoinPath(folder, kCheckedListName);
    ReadCheckedList(listPath);

    // The walk is taken whole first: moving files to the pocket must not
    // disturb the listing it came from.
    // An unreadable folder below fails this account only.
    std::vector<std::string> paths;
    try {
        for (auto it = std::filesystem::recursive_directory_iterator(folder);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            // Folders are no cabinets; the listing already tells them apart
            // (only a link is looked at again).
            std::error_code error;
            if (it->is_directory(error)) continue;
            // The entry's own path already starts with the folder; asking
            // for the relative path would resolve every component again.
            paths.push_back(it->path().string());
        }
    } catch (const std::filesystem::filesystem_error& e) {
        ThrowException101(MessageStream() << "Cannot walk \"" << folder << "\": " << e.code().message());
    }
    int64_t bad = 0;
    LocalCatalogGuard::FolderwiseInsideCheck inside(m_storage, folder);
    for (const std::string& path : paths) {
        if (!CheckCabinet(path, inside)) ++bad;
    }
    if (!m_readOnly) WriteCheckedList(listPath);
    return bad;
}

void AccountCabinetsCheck::ReadCheckedList(const std::string& listPath) {
    m_checked.clear();
    if (!FileSystemHelper::Exists(listPath)) return;
    // Read and later replaced through its links: it must stay in the storage.
    if (!LocalCatalogGuard::ResolvesInside(listPath, m_storage)) {
        ThrowException101(MessageStream() << "\"" << listPath << "\" leads out of the storage folder");
    }
    std::string text;
    if (!FileSystemHelper::ReadWholeFile(listPath, text)) {
        ThrowException101(MessageStream() << "Cannot read \"" << listPath << "\"");
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) m_checked.insert(line);
}

void AccountCabinetsCheck::WriteCheckedList(const std::string& listPath) const {
    std::string text;
    for (const std::string& path : m_checked) text += path + "\n";
    // Replaced in one step: a crash never leaves a shorter list behind, which
    // would send every cabinet through validation again.
    if (!FileSystemHelper::WriteWholeFile(listPath, text)) {
        ThrowException101(MessageStream() << "Cannot write \"" << listPath << "\"");
    }
}

bool AccountCabinetsCheck::CheckCabinet(const std::string& path, LocalCatalogGuard::FolderwiseInsideCheck& inside) {
    // The walk left out the folders: the name alone tells a cabinet.
    CabinetInfo named;
    const size_t slash = path.rfind('/');
    if (!CabinetFileName::Parse(path.substr(slash == std::string::npos ? 0 : slash + 1), named) ||
        m_checked.count(path) != 0) {
        return true;
    }
    // A link out of the storage, a pipe or a device is neither read nor moved.
    if (!inside.IsRegularFileInside(path)) {
        LogRecordStart(LogLevel::Warning) << kCabinetCheckPrefix << "Cabinet " << path
                                          << " skipped: not a regular file inside the storage folder";
        return true;
    }
    try {
        if (ValidateCabinetFile(m_account, path, CabinetReportMode::Log)) {
            m_checked.insert(path);
            return true;
        }
        MoveToPocket(path);
        return false;
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Warning)
            << kCabinetCheckPrefix << "Failed to proceed cabinet " << path << ". Error: " << e.what();
    }
    try {
        MoveToPocket(path);
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Warning)
            << kCabinetCheckPrefix << "Failed to move cabinet to pocket " << path << ". Error: " << e.what();
    }
    return false;
}

std::string AccountCabinetsCheck::PocketPath(const std::string& path, const std::string& pocket,
                                             const std::string& folderName) {
    std::filesystem::path target(pocket);
    bool inside = false;
    for (const auto& component : std::filesystem::path(path)) {
        if (!inside && component.string() == folderName) inside = true;
        if (inside) target /= component;
    }
    return target.string();
}

void AccountCabinetsCheck::MoveToPocket(const std::string& path) {
    if (m_readOnly) return;
    const std::string target = PocketPath(path, m_pocket, m_folderName);
    FileSystemHelper::CreateDirectoriesIfMissing(std::filesystem::path(target).parent_path().string());
    FileSystemHelper::Rename(path, target);
}

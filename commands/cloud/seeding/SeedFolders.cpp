/*
 * Works out where one account's offline seed download lives under a target folder and prepares
 * those folders for a run. ResolveSeedFolders validates the target and the account name and
 * derives every path without creating anything. TakeOverSeedFolders then turns a completed seed
 * back into the temporary folder, so that the download resumes into it.
 */
#include "commands/cloud/seeding/SeedFolders.h"

#include "base/Exception.h"
#include "base/PathJoin.h"
#include "commands/cloud/seeding/SeedLocationNames.h"
#include "core/config/LocalSettings.h"
#include "core/config/Settings.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/PlainFolderName.h"

std::string JoinSeedPath(const std::string& left, const std::string& right) {
    using namespace PathJoinEdges;
    return JoinPath(left, right, kDriveFolder | kSlashLedName | kBackslashLedName);
}

SeedFolders ResolveSeedFolders(const std::string& targetPath, const std::string& account,
                               const std::string& password, bool legacyMode) {
    SeedFolders folders;
    folders.target = targetPath;
    if (targetPath.empty() || !FileSystemHelper::IsDirectory(targetPath)) {
        ThrowException101(MessageStream() << "Invalid snapshot path specified: '" << targetPath << "'");
    }
    // The account name becomes part of two folder names; it is checked
    // before any folder is made.
    if (!IsSafeLocationFolderName(account)) {
        ThrowException101(MessageStream() << "Invalid account name '" << PrintableFolderName(account)
                                          << "': it can not be used as a folder name.");
    }
    // Legacy mode names the seed folder after the account itself. Otherwise the name comes from
    // LocalSettings built from the user, the password and the target as backup cache location, so
    // it need not equal the account.
    if (legacyMode) {
        folders.seed = JoinSeedPath(folders.target, account);
    } else {
        Settings settings;
        settings.GetMutableEntry("User").Set(account);
        settings.GetMutableEntry("Password").Set(password);
        settings.GetMutableEntry("BackupCacheLocation").Set(folders.target);
        folders.seed = JoinSeedPath(folders.target, LocalSettings(settings).GetAccountFolderName());
    }
    // The temporary folder is named after the account in both modes, so legacy and non-legacy runs
    // for one account share it and its lock.
    folders.temporary = JoinSeedPath(folders.target, "_TEMPORARY_" + account);
    folders.work = JoinSeedPath(folders.temporary, "temp");
    // The lock is a sibling file, for example target/_TEMPORARY_name.lock, not inside the
    // temporary folder, so it is unaffected when that folder is removed or renamed.
    folders.lock = folders.temporary + ".lock";
    return folders;
}

void TakeOverSeedFolders(const SeedFolders& folders) {
    // Without a completed seed, any temporary folder is left as it is, to be resumed.
    if (!FileSystemHelper::Exists(folders.seed)) return;
    if (FileSystemHelper::Exists(folders.temporary)) {
        LogRecordStart(LogLevel::Warning) << "[OfflineStorage] Removing the unfinished download '" << folders.temporary
                                          << "' left beside the completed seed '" << folders.seed << "'";
        // Cleared first so that the rename below has a free destination.
        FileSystemHelper::RemoveAll(folders.temporary);
    }
    LogRecordStart(LogLevel::Debug) << "[OfflineStorage] Renaming Snapshot directory to a temp, to resynchronize it";
    FileSystemHelper::Rename(folders.seed, folders.temporary);
}

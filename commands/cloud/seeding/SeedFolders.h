#pragma once

#include <string>

// The folders of one offline-seed download.
struct SeedFolders {
    std::string target;     // the target path as a folder
    std::string seed;       // exists only once a download completed
    std::string temporary;  // the download in progress
    std::string work;       // scratch tables of one run, inside the temporary folder
    std::string lock;       // held by the one run that downloads this account
};

// Joins with "/" unless the left part ends with "/" or ":" or the right
// part starts with "/" or "\".
std::string JoinSeedPath(const std::string& left, const std::string& right);

// Throws Exception 101 when the target is not an existing folder or when
// the account name cannot be a folder name.
SeedFolders ResolveSeedFolders(const std::string& targetPath, const std::string& account,
                               const std::string& password, bool legacyMode);

// Takes the download's folders over, under the lock: a temporary folder
// left beside a completed seed (by a run killed or raced before its final
// rename) is removed, and the seed becomes the temporary folder to be
// synchronized again; a temporary folder alone is a download to resume.
void TakeOverSeedFolders(const SeedFolders& folders);

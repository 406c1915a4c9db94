#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A folder of this process's own below a folder that other users may write
// into too (the temporary folder): made in one step under a name nobody
// else can have taken first (mkdtemp: never a link, never an existing
// folder), 0700 and with a default ACL, so that every file made in it is
// 0600 and every folder 0700 whatever mode its maker asks for (where the
// file system has no ACLs, the folder's own 0700 still keeps everyone
// else out). Its name is the prefix, the process id, "-" and six random
// characters, so that a later run can tell the folders of runs that no
// longer run. It goes with everything in it when the object ends and,
// while the object lives, when INT or TERM ends the process.
class PrivateFolder {
public:
    // nullptr with the error number when the folder cannot be made.
    static std::unique_ptr<PrivateFolder> Create(const std::string& parent, const std::string& prefix, int& error);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Removes the folder now: 0, or the error number of what stayed.
    int Remove();

private:
    PrivateFolder(int fd, std::string path);
    int RemoveOwnFolder();

    int m_fd;
    std::string m_path;
    int m_slot;
};

// A hook that tests use to hold a folder's removal half way: called on the
// removing thread after each entry that PrivateFolder::Remove took from the
// folder, with the folder's path (never by a removal on a signal).
using FolderRemovalHook = std::function<void(const std::string& folder)>;
void SetFolderRemovalHook(FolderRemovalHook hook);

// A folder a run that no longer runs left in a parent.
struct StaleFolder {
    std::string path;
    long processId = 0;
    // 0 when it was removed, else why it stays.
    int error = 0;
};

// Removes the folders "<prefix><pid>-XXXXXX" of the parent whose process
// no longer runs. Only folders of this process's user are touched, a link
// is never followed, and the folders of running processes stay.
std::vector<StaleFolder> RemoveStalePrivateFolders(const std::string& parent, const std::string& prefix);

// An open file of the owner's alone that has no name in the folder, so it
// goes when it is closed or the process ends however it ends; where the
// file system has no such files, a 0600 file under a name nobody else can
// have taken, which loses its name at once. -1 with errno when neither can
// be made.
int OpenUnnamedFile(const std::string& folder);

}  // namespace platform

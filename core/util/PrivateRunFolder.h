#pragma once

#include <memory>
#include <string>

namespace platform {
class PrivateFolder;
}

// The private folder of one run below a folder others may write into too
// (platform::PrivateFolder: one step, owner-only, gone at the end and on
// INT and TERM), named "<prefix><pid>-XXXXXX". Before it is made, the
// folders of the same prefix that runs which no longer run left there are
// removed; each is logged at level Log as "Removed the <what> \"<path>\"
// that an earlier run (process N) left behind", or at level Warning when it
// stays. Exception 101 naming the parent when the folder cannot be made.
// A folder that Remove did not take goes when the object ends; if it stays
// then, a Warning says so ("Unable to remove the <what> ...").
class PrivateRunFolder {
public:
    PrivateRunFolder(const std::string& parent, const std::string& prefix, const std::string& what);
    ~PrivateRunFolder();
    PrivateRunFolder(const PrivateRunFolder&) = delete;
    PrivateRunFolder& operator=(const PrivateRunFolder&) = delete;

    const std::string& Path() const;
    // Removes the folder with everything in it now, once: a folder that
    // stays fails with FileSystemHelper::FileSystemError 11007 naming it.
    void Remove();

private:
    std::string m_what;
    std::unique_ptr<platform::PrivateFolder> m_folder;
    bool m_removed = false;
};

// Removes what runs which no longer run left in the parent (as above);
// returns how many folders went.
size_t RemoveStaleRunFolders(const std::string& parent, const std::string& prefix, const std::string& what);

#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "storage/catalog/LocalCatalogGuard.h"

// The cabinet check of one account folder: every cabinet file below it
// that is not yet listed in its "checked_cabinets.txt" is validated; bad
// ones go to the pocket under the same relative path (not in read-only
// mode) and sound ones are added to the list.
class AccountCabinetsCheck {
public:
    AccountCabinetsCheck(std::string account, std::string storage, std::string pocket, std::string folderName,
                         bool readOnly);

    // The number of bad cabinets.
    int64_t Run();

    // The pocket path of a file below the account folder: the pocket, then
    // the path's components from the account folder's name on.
    static std::string PocketPath(const std::string& path, const std::string& pocket,
                                  const std::string& folderName);

private:
    bool CheckCabinet(const std::string& path, LocalCatalogGuard::FolderwiseInsideCheck& inside);
    void MoveToPocket(const std::string& path);
    void ReadCheckedList(const std::string& listPath);
    void WriteCheckedList(const std::string& listPath) const;

    std::string m_account;
    std::string m_storage;
    std::string m_pocket;
    std::string m_folderName;
    bool m_readOnly;
    std::set<std::string> m_checked;
};

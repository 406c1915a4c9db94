#pragma once

#include <cstdint>
#include <string>

#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/ICatalog.h"

// A catalog through which an account's files are read: every reader holds
// its file whole in memory, and a cabinet is validated for the account
// before the caller sees a byte. An invalid cabinet is copied into the
// pocket folder (below it, at the same relative path) and refused, or let
// through when there is no pocket and that is allowed, or refused. The
// refusal is Exception 519 "Invalid cabinet <path> for account <account>".
// Every other operation, writing included, goes to the inner catalog.
class CabinetValidatingCatalog : public ICatalog {
public:
    CabinetValidatingCatalog(CatalogPtr inner, std::string account, std::string pocketFolder, bool acceptInvalid,
                             uint64_t attempts = DefaultAttemptsLimit);
    CabinetValidatingCatalog(CatalogPtr inner, uint64_t attempts);

    std::vector<FileInfo> List(const SharedPath& folder) override { return m_inner->List(folder); }
    void CreateFolder(const SharedPath& path) override { m_inner->CreateFolder(path); }
    void RemoveFile(const SharedPath& path) override { m_inner->RemoveFile(path); }
    void RemoveFolder(const SharedPath& path) override { m_inner->RemoveFolder(path); }
    void RenameFile(const SharedPath& from, const SharedPath& to) override { m_inner->RenameFile(from, to); }
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override {
        m_inner->RenameFolder(from, to, overwrite);
    }
    bool FolderExists(const SharedPath& path) override { return m_inner->FolderExists(path); }
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override { return m_inner->CreateFileWriter(path); }
    bool FileExists(const SharedPath& path) override { return m_inner->FileExists(path); }
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override { return m_inner->GetFileInfo(path, info); }
    void CreateMarker(const SharedPath& path) override { m_inner->CreateMarker(path); }
    void RemoveMarker(const SharedPath& path) override { m_inner->RemoveMarker(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { m_inner->RenameMarker(from, to); }
    bool MarkerExists(const SharedPath& path) override { return m_inner->MarkerExists(path); }

private:
    void StoreInPocket(const SharedPath& path, const std::shared_ptr<std::vector<uint8_t>>& bytes);

    CatalogPtr m_inner;
    std::string m_account;
    std::string m_pocketFolder;
    bool m_acceptInvalid;
    uint64_t m_attempts;
};

// Names some callers use for the same class.
using ValidatingCabinetCatalog = CabinetValidatingCatalog;
using AccountCabinetCatalog = CabinetValidatingCatalog;

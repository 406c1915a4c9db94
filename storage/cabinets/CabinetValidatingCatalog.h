#pragma once

#include <cstdint>
#include <string>

#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/DownloadSpool.h"
#include "storage/catalog/ICatalog.h"

// A catalog through which an account's files are read: every reader fetches
// its file whole first, into a spool (DownloadSpool: memory up to a bound,
// beyond it an unnamed temporary file in the spool folder), and a cabinet
// is validated for the account before the caller sees a byte. A copy into a
// writer (CopyListedFile) goes straight into the writer's file instead and
// the cabinet is checked as it passes; the writer's transfer ends only for
// a sound one. A listed file must bring exactly the bytes the listing
// announced, and one listed with more bytes than the spool folder's disk
// has free is refused before it is fetched: the spool folder lies on the
// target's disk. An invalid cabinet is copied into the pocket folder (below
// it, at the same relative path) and refused, or let through when there is
// no pocket and that is allowed, or refused. The refusal is Exception 519
// "Invalid cabinet <path> for account <account>". Every other operation,
// writing included, goes to the inner catalog.
class CabinetValidatingCatalog : public ICatalog {
public:
    // An empty spool folder is the program's temporary folder.
    CabinetValidatingCatalog(CatalogPtr inner, std::string account, std::string pocketFolder, bool acceptInvalid,
                             uint64_t attempts = DefaultAttemptsLimit, std::string spoolFolder = std::string());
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
    DataStreamPtr CreateListedFileReader(const SharedPath& path, uint64_t listedSize) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override { return m_inner->CreateFileWriter(path); }
    // The reads retry under this catalog's attempts limit. The writer gets
    // the file in pieces of 1 MiB (ListedFileSink): a local writer, not a
    // WebDAV one.
    void CopyListedFile(const SharedPath& path, uint64_t listedSize, const DataStreamPtr& writer,
                        uint64_t attempts) override;
    bool FileExists(const SharedPath& path) override { return m_inner->FileExists(path); }
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override { return m_inner->GetFileInfo(path, info); }
    void CreateMarker(const SharedPath& path) override { m_inner->CreateMarker(path); }
    void RemoveMarker(const SharedPath& path) override { m_inner->RemoveMarker(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { m_inner->RenameMarker(from, to); }
    bool MarkerExists(const SharedPath& path) override { return m_inner->MarkerExists(path); }

private:
    DataStreamPtr ReadChecked(const SharedPath& path, uint64_t limit, uint64_t expected);
    void StoreInPocket(const SharedPath& path, const std::shared_ptr<const DownloadSpool>& bytes);
    // Fetches the file again, straight into the pocket.
    void FetchIntoPocket(const SharedPath& path, uint64_t listedSize);
    void RefuseBeyondFreeSpace(const SharedPath& path, uint64_t listedSize) const;
    [[noreturn]] void RefuseInvalid(const SharedPath& path) const;

    CatalogPtr m_inner;
    std::string m_account;
    std::string m_pocketFolder;
    bool m_acceptInvalid;
    uint64_t m_attempts;
    std::string m_spoolFolder;
};

// Names some callers use for the same class.
using ValidatingCabinetCatalog = CabinetValidatingCatalog;
using AccountCabinetCatalog = CabinetValidatingCatalog;

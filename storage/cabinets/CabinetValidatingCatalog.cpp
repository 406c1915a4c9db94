/*
 * Wraps an inner catalog so that each file it reads is spooled to a local folder and, when its
 * path names a cabinet, validated before the caller gets it. Readers come back over the spool.
 * Copies of listed files go straight to the caller's writer with a cabinet check fed along the
 * way, and the transfer is ended only for accepted bytes. An invalid cabinet is refused with 519
 * unless no pocket folder is set and invalid cabinets are accepted; with a pocket folder, its
 * bytes are first saved below it. Listed sizes are checked against the spool disk's free space
 * before downloading.
 */
#include "storage/cabinets/CabinetValidatingCatalog.h"

#include <filesystem>
#include <utility>

#include "base/Exception.h"
#include "core/logging/LogRecord.h"
#include "core/util/ProductFolders.h"
#include "core/util/SynchronizationException.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/CatalogEntryName.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/ListedFileCopy.h"

namespace {

// A copy must land below the pocket: no root, no "..".
bool StaysBelowPocket(const SharedPath& path) {
    const std::string& text = path.String();
    // A leading separator or any colon, as in "C:x", is refused before the elements are looked at.
    if (text.empty() || text.front() == '/' || text.front() == '\\' || text.find(':') != std::string::npos) {
        return false;
    }
    // The elements are split at "/"; a "\" or a NUL inside one is let through.
    for (const auto& element : path.Elements()) {
        if (!IsCatalogPathStep(element)) return false;
    }
    return true;
}

}  // namespace

CabinetValidatingCatalog::CabinetValidatingCatalog(CatalogPtr inner, std::string account, std::string pocketFolder,
                                                   bool acceptInvalid, uint64_t attempts, std::string spoolFolder)
    : m_inner(std::move(inner)),
      m_account(std::move(account)),
      m_pocketFolder(std::move(pocketFolder)),
      m_acceptInvalid(acceptInvalid),
      m_attempts(attempts),
      m_spoolFolder(spoolFolder.empty() ? GetTemporaryFolderPath(false) : std::move(spoolFolder)) {}

CabinetValidatingCatalog::CabinetValidatingCatalog(CatalogPtr inner, uint64_t attempts)
    : CabinetValidatingCatalog(std::move(inner), std::string(), std::string(), false, attempts) {}

DataStreamPtr CabinetValidatingCatalog::CreateFileReader(const SharedPath& path) {
    // With no limit and no expected size, the spool takes whatever the inner reader gives.
    return ReadChecked(path, DownloadSpool::kNoLimit, DownloadSpool::kNoLimit);
}

DataStreamPtr CabinetValidatingCatalog::CreateListedFileReader(const SharedPath& path, uint64_t listedSize) {
    RefuseBeyondFreeSpace(path, listedSize);
    // The listed size is both the spool's limit and the length the file must reach.
    return ReadChecked(path, listedSize, listedSize);
}

void CabinetValidatingCatalog::CopyListedFile(const SharedPath& path, uint64_t listedSize, const DataStreamPtr& writer,
                                              uint64_t) {
    RefuseBeyondFreeSpace(path, listedSize);
    const bool cabinet = IsCabinetFilePath(path.String());
    CabinetCopyCheck check(m_account, path.Leaf());
    // The cabinet check is attached only when the path names a cabinet.
    const auto sink = std::make_shared<ListedFileSink>(path.String(), listedSize, writer, cabinet ? &check : nullptr);
    {
        const DataStreamPtr reader = m_inner->CreateFileReader(path);
        // The reader is scoped so that it is closed before the whole-size check and the verdict.
        PushTransferWithRetries(reader, sink, m_attempts);
        CloseStreamWithRetries(reader, m_attempts);
    }
    sink->CheckWhole();
    // acceptInvalid counts only without a pocket folder; with a pocket set, an invalid cabinet is
    // always refused.
    if (!cabinet || check.Verdict(CabinetReportMode::Log) || (m_pocketFolder.empty() && m_acceptInvalid)) {
        writer->EndTransfer();
        return;
    }
    // The judged bytes wait in the writer's file, which is not read back:
    // the pocket's copy is fetched again, held to the same listed size.
    if (!m_pocketFolder.empty()) FetchIntoPocket(path, listedSize);
    RefuseInvalid(path);
}

DataStreamPtr CabinetValidatingCatalog::ReadChecked(const SharedPath& path, uint64_t limit, uint64_t expected) {
    auto spool = std::make_shared<DownloadSpool>(m_spoolFolder, path.String(), limit, expected);
    {
        const DataStreamPtr reader = m_inner->CreateFileReader(path);
        PushTransferWithRetries(reader, std::make_shared<DownloadSpoolWriter>(spool), m_attempts);
        CloseStreamWithRetries(reader, m_attempts);
    }
    // Example: with 100 bytes listed and 90 spooled, the file is refused as shorter than listed.
    if (expected != DownloadSpool::kNoLimit && spool->Size() < expected) {
        ThrowShorterThanListed(path.String(), spool->Size(), expected);
    }
    // Files that are not cabinets count as valid. A cabinet is validated through one reader over
    // the spool, and the caller gets a new reader from the start.
    const bool valid = !IsCabinetFilePath(path.String()) ||
                       ValidateCabinetStream(m_account, std::make_shared<DownloadSpoolReader>(spool), path.Leaf(),
                                             CabinetReportMode::Log);
    if (valid || (m_pocketFolder.empty() && m_acceptInvalid)) return std::make_shared<DownloadSpoolReader>(spool);
    if (!m_pocketFolder.empty()) StoreInPocket(path, spool);
    // RefuseInvalid always throws, so a refused cabinet's spool reaches no caller.
    RefuseInvalid(path);
}

void CabinetValidatingCatalog::RefuseInvalid(const SharedPath& path) const {
    const std::string text = "Invalid cabinet " + path.String() + " for account " + m_account;
    LogRecordStart(LogLevel::Warning) << text;
    throw Exception(text, 519);
}

void CabinetValidatingCatalog::RefuseBeyondFreeSpace(const SharedPath& path, uint64_t listedSize) const {
    // The folder may not be made yet: its disk is its nearest existing parent's.
    std::filesystem::path folder(m_spoolFolder);
    std::error_code error;
    // Example: a missing "/data/spool/x" climbs to "/data/spool", then "/data". A relative path
    // that never exists ends empty and is asked as ".".
    while (!std::filesystem::exists(folder, error) && folder.has_relative_path() && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    const std::filesystem::space_info space = std::filesystem::space(folder.empty() ? "." : folder, error);
    // A disk that cannot be asked is found out by the writes.
    if (error || listedSize <= space.available) return;
    // A listed size above the available bytes throws 223.
    throw GeneralSynchronizationException("Failed to download file : " + path.String() + " is listed with " +
                                              std::to_string(listedSize) + " bytes, more than the " +
                                              std::to_string(space.available) + " bytes free in " + m_spoolFolder,
                                          223);
}

void CabinetValidatingCatalog::StoreInPocket(const SharedPath& path, const std::shared_ptr<const DownloadSpool>& bytes) {
    if (!StaysBelowPocket(path)) {
        throw Exception("Invalid cabinet path " + path.String() + ": it leads out of the pocket folder", 519);
    }
    CrashProofLocalFileSystem pocket(SharedPath(m_pocketFolder), 0, 0);
    const DataStreamPtr writer = CreateFileWriterWithRetries(pocket, path, m_attempts);
    const DataStreamPtr source = std::make_shared<DownloadSpoolReader>(bytes);
    TransferWithRetries(source, writer, OptionalByteCount(int64_t(bytes->Size())), m_attempts);
    // The spooled copy is closed without EndTransfer, unlike FetchIntoPocket's copy.
    writer->Close();
}

void CabinetValidatingCatalog::FetchIntoPocket(const SharedPath& path, uint64_t listedSize) {
    if (!StaysBelowPocket(path)) {
        throw Exception("Invalid cabinet path " + path.String() + ": it leads out of the pocket folder", 519);
    }
    CrashProofLocalFileSystem pocket(SharedPath(m_pocketFolder), 0, 0);
    const DataStreamPtr writer = CreateFileWriterWithRetries(pocket, path, m_attempts);
    // No cabinet check here: the sink only holds the second download to the listed size.
    const auto sink = std::make_shared<ListedFileSink>(path.String(), listedSize, writer, nullptr);
    const DataStreamPtr reader = m_inner->CreateFileReader(path);
    PushTransferWithRetries(reader, sink, m_attempts);
    CloseStreamWithRetries(reader, m_attempts);
    sink->CheckWhole();
    writer->EndTransfer();
    writer->Close();
}

#include "storage/cabinets/CabinetValidatingCatalog.h"

#include <utility>

#include "base/Exception.h"
#include "core/logging/LogRecord.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetValidation.h"
#include "storage/catalog/CatalogEntryName.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryDataStreams.h"

namespace {

// A copy must land below the pocket: no root, no "..".
bool StaysBelowPocket(const SharedPath& path) {
    const std::string& text = path.String();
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
                                                   bool acceptInvalid, uint64_t attempts)
    : m_inner(std::move(inner)),
      m_account(std::move(account)),
      m_pocketFolder(std::move(pocketFolder)),
      m_acceptInvalid(acceptInvalid),
      m_attempts(attempts) {}

CabinetValidatingCatalog::CabinetValidatingCatalog(CatalogPtr inner, uint64_t attempts)
    : CabinetValidatingCatalog(std::move(inner), std::string(), std::string(), false, attempts) {}

DataStreamPtr CabinetValidatingCatalog::CreateFileReader(const SharedPath& path) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    {
        const DataStreamPtr reader = m_inner->CreateFileReader(path);
        const DataStreamPtr target =
            std::make_shared<VectorWriteStream>(path.String(), *bytes, MemoryWriteStream::kDefaultChunk);
        PushTransferWithRetries(reader, target, m_attempts);
        CloseStreamWithRetries(reader, m_attempts);
    }
    // Validated in place: the bytes are held once, not copied for the check.
    const bool valid = !IsCabinetFilePath(path.String()) ||
                       ValidateCabinetBytes(m_account, bytes->data(), bytes->size(), path.Leaf(),
                                            CabinetReportMode::Log);
    if (valid || (m_pocketFolder.empty() && m_acceptInvalid)) {
        return std::make_shared<SharedVectorReadStream>(path.String(), bytes);
    }
    if (!m_pocketFolder.empty()) StoreInPocket(path, bytes);
    const std::string text = "Invalid cabinet " + path.String() + " for account " + m_account;
    LogRecordStart(LogLevel::Warning) << text;
    throw Exception(text, 519);
}

void CabinetValidatingCatalog::StoreInPocket(const SharedPath& path, const std::shared_ptr<std::vector<uint8_t>>& bytes) {
    if (!StaysBelowPocket(path)) {
        throw Exception("Invalid cabinet path " + path.String() + ": it leads out of the pocket folder", 519);
    }
    CrashProofLocalFileSystem pocket(SharedPath(m_pocketFolder), 0, 0);
    const DataStreamPtr writer = CreateFileWriterWithRetries(pocket, path, m_attempts);
    const DataStreamPtr source = std::make_shared<SharedVectorReadStream>(path.String(), bytes);
    TransferWithRetries(source, writer, OptionalByteCount(int64_t(bytes->size())), m_attempts);
    writer->Close();
}

#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "base/Exception.h"
#include "storage/catalog/ICatalog.h"

// A failure of an operation that must not be half done.
class CriticalOperationException : public Exception {
public:
    CriticalOperationException(const std::string& message, int32_t code) : Exception(message, code) {}
};

class StorageRevisionException : public CriticalOperationException {
public:
    explicit StorageRevisionException(const std::string& message) : CriticalOperationException(message, 115) {}
};

class IRevisionManager {
public:
    virtual void ChangeRevision(uint64_t to) = 0;
    virtual uint64_t GetRevision() = 0;
    virtual ~IRevisionManager() = default;
};

// A storage's revision number: a marker in the catalog folder named by the
// number in decimal. It moves on by renaming the marker, so a marker is
// never lost in a change. 0 means no marker yet.
class RevisionManager : public IRevisionManager {
public:
    static constexpr uint64_t kUnspecifiedRevision = std::numeric_limits<uint64_t>::max();

    RevisionManager(SynchronizationLegacy::CatalogPtr catalog, std::string storageName, uint64_t attempts);

    void ChangeRevision(uint64_t to) override;
    uint64_t GetRevision() override;

private:
    void Initialize();

    bool m_initialized = false;
    SynchronizationLegacy::CatalogPtr m_catalog;
    uint64_t m_currentRevision = 0;
    // The marker as it is named in the folder ("007" stands for 7).
    std::string m_currentMarker;
    std::mutex m_mutex;
    uint64_t m_attempts;
    std::string m_storageName;
};

namespace RevisionHelper {

// Renames the marker `fromMarker` (the text of from) to the text of to; from
// 0 a missing marker is created instead. Throws StorageRevisionException
// (115) for anything but a lost connection or authorisation.
void ChangeRevisionMarker(SynchronizationLegacy::ICatalog& catalog, uint64_t from, const std::string& fromMarker,
                          uint64_t to, uint64_t attempts, const std::string& storageName,
                          const std::string& storageLabel);
// The decimal text, no leading zeros.
std::string RevisionNumberText(uint64_t revision);

}  // namespace RevisionHelper

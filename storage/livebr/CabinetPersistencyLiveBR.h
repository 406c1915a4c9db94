#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "persistency/interfaces/ICabinetPersistency.h"
#include "service/restore/IRestoreServiceManager.h"

// The cabinets of a device's live backup register as the restore service
// reports them, read only: every changing operation throws
// NotImplementedException. A sorted cache is refilled whenever an
// enumeration begins and whenever a lookup misses. Location texts stay
// texts. The restore client must outlive this object.
class CabinetPersistencyLiveBR : public CabinetPersistency {
public:
    explicit CabinetPersistencyLiveBR(const IRestoreServiceManager* client) : m_client(client) {}

    void CreateCabinet(const CabinetInfo& cabinet) override;
    void UpdateCabinetInfo(const CabinetInfo& cabinet) override;
    bool CabinetExists(int32_t id) override;
    CabinetInfo GetCabinetInfo(int32_t id) override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateAllCabinets() override;
    // Passes over cabinets to be cleaned or not cleaned everywhere.
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateActualCabinets() override;
    void DeleteCabinetInfo(int32_t id) override;
    void SetCabinetPresent(int32_t id, bool present) override;
    void SetCabinetToBeCleaned(int32_t id, bool toBeCleaned) override;
    void UpdateCabinetLocation(int32_t id, const std::string& location) override;
    void DeleteCabinetLocation(int32_t id) override;
    void FlushCabinetMetaData() override;
    void PackCabinets() override;
    // Distinct texts, ascending byte by byte; cabinets without one are logged and skipped.
    std::unique_ptr<IForwardIterator<std::string>> GetLocations() override;

private:
    // Cache mutex held.
    void ReloadCache();
    std::optional<CabinetInfo> FindCabinet(int32_t id);
    std::optional<CabinetInfo> SearchCache(int32_t id) const;

    const IRestoreServiceManager* m_client;
    std::mutex m_mutex;
    std::vector<CabinetInfo> m_cache;
};

#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/interfaces/ICabinetPersistency.h"

// The cabinets of a backup register in the CodeBase tables "c" (one record
// per cabinet) and "cl" (one record per distinct location text, referred
// to by the cabinets' LocationId); docs/cabinet-tables.md gives the
// fields. Used on the thread that made it. A table that cannot be opened
// or read is an Exception naming the table.
class CabinetPersistencyCodeBase : public CabinetPersistency {
public:
    explicit CabinetPersistencyCodeBase(CodeBaseDatabase& database);
    ~CabinetPersistencyCodeBase() override;
    CabinetPersistencyCodeBase(const CabinetPersistencyCodeBase&) = delete;
    CabinetPersistencyCodeBase& operator=(const CabinetPersistencyCodeBase&) = delete;

    void CreateCabinet(const CabinetInfo& cabinet) override;
    void UpdateCabinetInfo(const CabinetInfo& cabinet) override;
    bool CabinetExists(int32_t id) override;
    CabinetInfo GetCabinetInfo(int32_t id) override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateAllCabinets() override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateActualCabinets() override;
    void DeleteCabinetInfo(int32_t id) override;
    void SetCabinetPresent(int32_t id, bool present) override;
    void SetCabinetToBeCleaned(int32_t id, bool toBeCleaned) override;
    void UpdateCabinetLocation(int32_t id, const std::string& location) override;
    void DeleteCabinetLocation(int32_t id) override;
    void FlushCabinetMetaData() override;
    void PackCabinets() override;
    std::unique_ptr<IForwardIterator<std::string>> GetLocations() override;

private:
    void EnsureOpen();
    // Stands the cabinets table on the record of the id; throws when absent.
    void SeekCabinet(int32_t id);
    CabinetInfo ReadCabinet();
    void WriteCabinetFields(const CabinetInfo& cabinet);
    // The location's id in "cl", appending a record for a new text; 0 for none.
    int32_t LocationIdOf(const CabinetInfo& cabinet);
    std::map<int32_t, std::string> ReadLocations();
    std::vector<CabinetInfo> ReadAllCabinets(bool actualOnly);
    void ModifyFlag(int32_t id, CabinetFlags::Enum flag, bool value);

    std::shared_ptr<CodeBaseTable> m_cabinets;
    std::shared_ptr<CodeBaseTable> m_locations;
};

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/CabinetInfo.h"

// The cabinets of one backup register: their records and the storage
// location texts they lie in. Location texts are kept as texts; whoever
// turns one into a folder checks it first.
class CabinetPersistency {
public:
    // Adds the record; its Id must be present and new.
    virtual void CreateCabinet(const CabinetInfo& cabinet) = 0;
    // Replaces the record of the cabinet's Id (location included).
    virtual void UpdateCabinetInfo(const CabinetInfo& cabinet) = 0;
    virtual bool CabinetExists(int32_t id) = 0;
    // A missing Id is BackupRegisterConsistencyException "Technical error #504 encountered: <id>".
    virtual CabinetInfo GetCabinetInfo(int32_t id) = 0;
    virtual std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateAllCabinets() = 0;
    // The cabinets not marked to be cleaned.
    virtual std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateActualCabinets() = 0;
    virtual void DeleteCabinetInfo(int32_t id) = 0;
    virtual void SetCabinetPresent(int32_t id, bool present) = 0;
    virtual void SetCabinetToBeCleaned(int32_t id, bool toBeCleaned) = 0;
    virtual void UpdateCabinetLocation(int32_t id, const std::string& location) = 0;
    // The cabinet then has no location.
    virtual void DeleteCabinetLocation(int32_t id) = 0;
    // Writes what is buffered to the files.
    virtual void FlushCabinetMetaData() = 0;
    // Drops deleted records from the files.
    virtual void PackCabinets() = 0;
    // The distinct location texts.
    virtual std::unique_ptr<IForwardIterator<std::string>> GetLocations() = 0;
    virtual ~CabinetPersistency() = default;

    // Names some callers use for the same operations.
    bool HasCabinetInfo(int32_t id) { return CabinetExists(id); }
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinetInfos() { return EnumerateAllCabinets(); }
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets() { return EnumerateAllCabinets(); }
    std::unique_ptr<IForwardIterator<std::string>> EnumerateLocations() { return GetLocations(); }
};

using CabinetRecord = CabinetInfo;

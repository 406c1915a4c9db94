#pragma once

#include <string>
#include <vector>

#include "core/logging/BrandingIdentityPair.h"
#include "model/CabinetInfo.h"

class SoapManagementServiceSession;
class CabinetPersistencyCodeBase;
class ICabinetLocator;
class TransferCallbackHolder;

// Walks a storage folder device by device and moves every cabinet file that
// the device's cabinets table (table "c" of its backup register) does not
// hold with the same properties into the obsolete folder: copied first,
// removed from the storage only once its copy was committed.
class ExtraCabinetsMover {
public:
    ExtraCabinetsMover(std::string storage, std::string obsolete, std::string work,
                       SoapManagementServiceSession& session, BrandingIdentityPair identity);

    void ProcessStorage();

    // "<name>_<anything>" with both parts non-empty; false otherwise.
    static bool SplitDeviceFolderName(const std::string& folder, std::string& device);

private:
    void ProcessDevice(const std::string& folder, const std::string& device);
    void FetchCabinetsTable(const std::string& folder, const std::string& device, const std::string& local);
    std::vector<CabinetInfo> MoveExtraCabinets(TransferCallbackHolder& storage, TransferCallbackHolder& obsolete,
                                               CabinetPersistencyCodeBase& table, const std::string& device);
    void ReportUncleanedCabinets(TransferCallbackHolder& storage, TransferCallbackHolder& obsolete,
                                 const std::vector<CabinetInfo>& moved, const std::string& device);

    std::string m_storage;
    std::string m_obsolete;
    std::string m_work;
    SoapManagementServiceSession& m_session;
    BrandingIdentityPair m_identity;
};

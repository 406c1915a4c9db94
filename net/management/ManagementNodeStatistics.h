#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/config/Settings.h"
#include "model/StatisticsValues.h"

using AccountStatisticsContainer = StatisticsValues;
// Column name to value.
using CustomColumns = std::map<std::string, std::string>;
// Reservation key to bytes.
using StorageReservations = std::map<std::string, int64_t>;

// The node client's statistics interfaces; the management session has
// interfaces of the same names with other operations.
namespace ManagementNodeHelper {

struct Error {
    int32_t Code = 0;
    std::string Message;
};

class IStatisticsService {
public:
    // Sends nothing when the container holds no value.
    virtual void SendStatistics(const AccountStatisticsContainer& statistics,
                                const CustomColumns& customColumns) = 0;
    virtual void ReserveStorage(const StorageReservations& reservations) = 0;
    // The account's 77 common fields by short name (empty texts for those
    // the node did not give).
    virtual std::unique_ptr<Settings> RequestAccountStatistics() = 0;
    virtual ~IStatisticsService() = default;
};

class IRemoteInstallationService {
public:
    virtual ~IRemoteInstallationService() = default;
    // Location text to what was found there; an empty map sends nothing.
    virtual void ReportRemoteInstallationScan(
        const std::map<std::string, AccountStatisticsContainer>& scan) = 0;
    virtual void ReportRemoteInstallationStatus(const std::map<std::string, Error>& status) = 0;
};

}  // namespace ManagementNodeHelper

#pragma once

#include <cstdint>
#include <string>

// The edition of an account's backup product.
namespace StockKeepingUnit {
enum Enum : int32_t {
    Undefined = 0,
    Quenmoor = 1,  // the document edition, shown as "Tisselby"
    Kestrune = 2,
    Olvaris = 3,
    Glimmerton = 4,
    Mornquist = 5,
    Fenmarrow = 6,
    Count = 7,
};
}  // namespace StockKeepingUnit

// Display text of editions 1-6; "Undefined" (after an assertion) otherwise.
std::string StockKeepingUnitToString(int32_t edition);

// The columns of the partner statistics report.
namespace ReportStatisticsField {
enum Enum : int32_t {
    Undefined = 0,
    SubRootName = 1,
    DistributorName = 2,
    SubDistributorName = 3,
    ResellerName = 4,
    ParentName = 5,
    ParentId = 6,
    PartnerName = 7,
    PartnerId = 8,
    ResponsibleUserName = 9,
    ResponsibleUserId = 10,
    Addess = 11,
    City = 12,
    State = 13,
    ZipCode = 14,
    Country = 15,
    Website = 16,
    Contact = 17,
    Email = 18,
    Phone = 19,
    PartnerState = 20,
    TrialDate = 21,
    FirstTrialDate = 22,
    TrialEndDate = 23,
    ProductionDate = 24,
    RejectionDate = 25,
    RejectionReason = 26,
    FirstHalvornInstallDate = 27,
    SecondHalvornInstallDate = 28,
    LastHalvornInstallDate = 29,
    MaxServersDuringTrial = 30,
    MaxWorkstationsDuringTrial = 31,
    MaxDataSelectedDuringTrial = 32,
    MaxDevicesDuringTrial = 33,
    ActivationFlag = 34,
    AdvCode = 35,
    LocCode = 36,
    GreatPlainsId = 37,
    ChannelPartnerId = 38,
    SearchTerm = 39,
    MaxPermittedTrialLength = 40,
    JvqInstallationDate = 41,
    UsedStorage = 42,
    SelectedSize = 43,
    ServerCount = 44,
    WorkStationCount = 45,
    LastTimestamp = 46,
    FileSystemProductionSelectedSize = 47,
    FileSystemProductionCount = 48,
    SystemStateProductionSelectedSize = 49,
    SystemStateProductionCount = 50,
    MsSqlProductionSelectedSize = 51,
    MsSqlProductionCount = 52,
    VssExchangeProductionSelectedSize = 53,
    VssExchangeProductionCount = 54,
    NetworkSharesProductionSelectedSize = 55,
    NetworkSharesProductionCount = 56,
    VssSystemStateProductionSelectedSize = 57,
    VssSystemStateProductionCount = 58,
    VMWareProductionSelectedSize = 59,
    VMWareProductionCount = 60,
    VssMsSqlProductionSelectedSize = 61,
    VssMsSqlProductionCount = 62,
    VssSharePointProductionSelectedSize = 63,
    VssSharePointProductionCount = 64,
    OracleProductionSelectedSize = 65,
    OracleProductionCount = 66,
    SimsProductionSelectedSize = 67,
    SimsProductionCount = 68,
    VssHyperVProductionSelectedSize = 69,
    VssHyperVProductionCount = 70,
    MySqlProductionSelectedSize = 71,
    MySqlProductionCount = 72,
    LinuxSystemStateProductionSelectedSize = 73,
    LinuxSystemStateProductionCount = 74,
    Count = 75,
};
}  // namespace ReportStatisticsField

// The column title sent to the reporting service; "Undefined" for 0, and
// "Undefined" after an assertion outside 1-74.
std::string ReportStatisticsFieldToString(int32_t field);

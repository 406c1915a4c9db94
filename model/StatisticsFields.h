#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "model/DataSource.h"
#include "model/StatisticsEnumerations.h"

// The numbered statistics fields of one backup device and their short codes.
// Fields 0-76 are common, 77-516 the backup fields and 517-956 the restore
// fields of data sources 1-20 (22 slots each), 957-966 free-text columns.
namespace StatisticsField {
enum Enum : int32_t {
    AccountId = 0,
    AccountName = 1,
    AccountNameAlias = 2,
    Password = 3,
    CreationDate = 4,
    ExpirationDate = 5,
    TimeStamp = 6,
    StatusCode = 7,
    PartnerName = 8,
    ProductId = 9,
    ProductName = 10,
    LocationName = 11,
    AccountGroupName = 12,
    OwnUserName = 13,
    UsedStorage = 14,
    DashboardEmail = 15,
    OsVersion = 16,
    ClientVersion = 17,
    MachineName = 18,
    IpAddress = 19,
    ExternalIpAddress = 20,
    MacAddress = 21,
    DashboardFrequency = 22,
    DashboardLanguage = 23,
    TimeZone = 24,
    ActivePlugins = 25,
    CabStorageEfficiency = 26,
    TotalCabinetsCount = 27,
    EfficientCabCount_0_25 = 28,
    EfficientCabCount_25_50 = 29,
    EfficientCabCount_50_75 = 30,
    VirtualUsedStorage = 31,
    OsType = 32,
    SimpleStatus = 33,
    AntiCryptoEnabled = 34,
    LocalMirraneEnabled = 35,
    BackupServerSynchronizationStatus = 36,
    LocalMirraneSynchronizationStatus = 37,
    TotalArchivedSize = 38,
    RetentionUnits = 39,
    ActivityDescription = 40,
    HyperVVirtualMachineCount = 41,
    EsxVirtualMachineCount = 42,
    EncryptionStatus = 43,
    MachineManufacturer = 44,
    MachineModel = 45,
    InstallationId = 46,
    InstallationMode = 47,
    RestoreDashboardEmail = 48,
    RestoreDashboardFrequency = 49,
    RestoreDashboardLanguage = 50,
    StandbyImageEnabled = 51,
    StandbyImageStatus = 52,
    StatisticsType = 53,
    ProfileId = 54,
    ProfileVersion = 55,
    ProfileName = 56,
    StockKeepingUnit = 57,
    PreviousMonthStockKeepingUnit = 58,
    AccountType = 59,
    EffectiveBandwidth = 60,
    MostRecentRestorePlugin = 61,
    CompanyName = 62,
    Address = 63,
    ZipCode = 64,
    Country = 65,
    City = 66,
    PhoneNumber = 67,
    FaxNumber = 68,
    ContractName = 69,
    GroupName = 70,
    Demo = 71,
    Edu = 72,
    UnattendedInstallationAccountId = 73,
    FirstInstallationFlag = 74,
    MaximumAllowedVersion = 75,
    PartnerReference = 76,
    FirstBackupPluginField = 77,
    LastBackupPluginField = 516,
    FirstRestorePluginField = 517,
    LastRestorePluginField = 956,
    FreeTextColumn00 = 957,
    FreeTextColumn09 = 966,
};

constexpr int32_t Count = 967;
constexpr int32_t SlotCount = 22;

// Fields 48-50 and 517-956.
bool IsRestoreStatisticsField(int32_t field);
}  // namespace StatisticsField

// The slots of every data source's per-data-source fields.
namespace PluginStatisticsSlot {
enum Enum : int32_t {
    LastSessionStatus = 0,
    LastSessionSelectedCount = 1,
    LastSessionProcessedCount = 2,
    LastSessionSelectedSize = 3,
    LastSessionProcessedSize = 4,
    LastSessionSentSize = 5,
    LastSessionErrorsCount = 6,
    ProtectedSize = 7,
    ColorBar = 8,
    LastSuccessfulSessionTimestamp = 9,
    PreRecentSessionSelectedCount = 10,
    PreRecentSessionSelectedSize = 11,
    SessionDuration = 12,
    LastSessionLicenceItemsCount = 13,
    Retention = 14,
    LastSessionTimestamp = 15,
    LastSuccessfulSessionStatus = 16,
    LastCompletedSessionStatus = 17,
    LastCompletedSessionTimestamp = 18,
    LastSessionVerificationData = 19,
    LastSessionUserMailboxesCount = 20,
    LastSessionSharedMailboxesCount = 21,
};
}  // namespace PluginStatisticsSlot

// One row of the field table. An empty row has empty texts, Field -1 and
// Type Undefined.
struct StatisticsFieldDescriptor {
    std::string ShortName;
    std::string Name;
    std::string Description;
    StatisticsField::Enum Field = static_cast<StatisticsField::Enum>(-1);
    StatisticsFieldType::Enum Type = StatisticsFieldType::Undefined;
};

// The 967 rows, indexed by field number.
const StatisticsFieldDescriptor& GetFieldDescriptors();
std::span<const StatisticsFieldDescriptor> FieldDescriptorTable();

bool IsValidDescriptor(const StatisticsFieldDescriptor& descriptor);
bool IsValidStatisticsField(int32_t field);

// Password-carrying fields: their values never appear in a text form or a log.
bool IsSecretStatisticsField(int32_t field);
// The same test for a field named by its short code ("QW").
bool IsSecretStatisticsShortName(const std::string& shortName);
// A copy of a short-code map for text forms, secret values as "***".
std::map<std::string, std::string> MaskSecretStatisticsValues(
    const std::map<std::string, std::string>& values);

// Empty (after an assertion) for a field that is not valid.
std::string StatisticsFieldShortName(int32_t field);

// 55 + 22 x data source + slot, plus 440 for the restore section; no range check.
int32_t PluginStatisticsFieldIndex(int32_t dataSource, int32_t slot, bool restore);
std::string PluginStatisticsFieldShortName(int32_t dataSource, int32_t slot, bool restore);

// The one-letter code of a data source; empty outside 1-20.
std::string DataSourceShortName(int32_t dataSource);
// Data source of a one-letter code; "S" reads as SystemState, never
// VssSystemState. Undefined for anything else.
DataSource::Enum DataSourceFromShortName(const std::string& text);
// The one-character code of a slot; empty (after an assertion) outside 0-21.
std::string PluginFieldSlotShortName(int32_t slot);

// Slot of a per-data-source code of two or three characters ("F0", "RJ@"),
// or -1. Sets the restore flag for three characters; the data source is set
// unless a three-character code does not start with "R". Any other length
// gives -1 and leaves both out-parameters alone.
int32_t ParsePluginFieldShortName(const std::string& shortName, DataSource::Enum& dataSource,
                                  bool& restore);

// Field number of a short code, or -1. A code shared by two fields gives the
// lower field.
int32_t StatisticsFieldFromShortName(const std::string& shortName);

// Short-code characters: "0"-"9", "@" and "A"-"Z".
bool IsValidSymbolChar(unsigned char c);
bool IsValidZeroDimensionIndex(unsigned char index);
// 1 for "R"/"r", 255 otherwise.
unsigned char ZeroDimensionIndex(unsigned char c);

// The working index of the table check: code shape x last two characters.
class ShortNameIndex {
public:
    static constexpr int32_t Side = 43;  // "0" to "Z"
    ShortNameIndex();
    void Reset();
    // The cell of a code; asserts and returns nullptr for invalid coordinates.
    int32_t* Cell(unsigned char zeroDimension, unsigned char c1, unsigned char c2);

private:
    int32_t m_cells[2][Side][Side];
};

// Checks the shape of one per-data-source section of a table against the rule.
void CheckPluginFieldSection(std::span<const StatisticsFieldDescriptor> table, int32_t firstField,
                             int32_t lastField, int32_t dataSourceCount, const std::string& prefix);
// The start-up check of a table: section rules, field numbers, code shapes and
// codes shared by two fields. Reports only through the assertion hook.
void CheckFieldDescriptorTable(std::span<const StatisticsFieldDescriptor> table,
                               ShortNameIndex& index);
// The check of the program's table; the program runs it once at start-up,
// before the commands exist.
void CheckFieldDescriptors();

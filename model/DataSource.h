#pragma once

#include <cstdint>
#include <string>

#include "model/ProductFeature.h"

// The backup data sources (plugins). 9, Total, is a data source without a
// plugin of its own.
namespace DataSource {
enum Enum : int32_t {
    Undefined = 0,
    FileSystem = 1,
    SystemState = 2,
    MsSql = 3,
    VssExchange = 4,
    RemovableMedia = 5,
    NetworkShares = 6,
    VssSystemState = 7,
    VMWare = 8,
    Total = 9,
    VssMsSql = 10,
    VssSharePoint = 11,
    Oracle = 12,
    Sims = 13,
    VssHyperV = 14,
    MySql = 15,
    VirtualDisasterRecovery = 16,
    BareMetalRestore = 17,
    LinuxSystemState = 18,
    ExchangeOnline = 19,
    OneDriveOnline = 20,
};
constexpr int32_t First = FileSystem;
constexpr int32_t Last = OneDriveOnline;
}  // namespace DataSource

// 1 to 20, Total included.
bool IsValidDataSource(int32_t dataSource);

// Case-insensitive (ASCII); "UndefinedBackupPlugin" gives Undefined silently,
// an unknown name asserts and gives Undefined.
DataSource::Enum DataSourceFromPluginName(const std::string& pluginName);
// "UndefinedBackupPlugin" for Undefined, Total and values outside the enumeration.
std::string DataSourceToPluginName(int32_t dataSource);
// "Undefined" for Undefined, Total and values outside the enumeration.
std::string DataSourceDisplayName(int32_t dataSource);

// The feature that limits the history of a data source; asserts and gives
// Undefined for data sources without one.
ProductFeature::Enum PluginHistoryLimitFeature(int32_t dataSource);

// The data source that the plugin name "SystemStateBackupPlugin" stands for.
// Hosts of this program always count as current systems, so this is
// VssSystemState whatever the kernel version.
DataSource::Enum SystemStateDataSource();
// The rule itself: VssSystemState above major version 5, else SystemState.
DataSource::Enum SystemStateDataSourceForMajorVersion(int32_t majorVersion);

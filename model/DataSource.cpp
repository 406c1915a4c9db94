#include "model/DataSource.h"

#include <array>

#include "core/logging/AssertionHook.h"

namespace {

struct DataSourceRow {
    const char* PluginName;
    const char* DisplayName;
    ProductFeature::Enum HistoryLimitFeature;
};

// Indexed by data source number. Total has no plugin; 2 and 7 share theirs.
constexpr std::array<DataSourceRow, 21> DataSourceRows = {{
    {"UndefinedBackupPlugin", "Undefined", ProductFeature::Undefined},
    {"FsBackupPlugin", "Files and folders", ProductFeature::HistoryLimitFileSystem},
    {"SystemStateBackupPlugin", "System state", ProductFeature::HistoryLimitSystemState},
    {"MsSqlBackupPlugin", "MS SQL", ProductFeature::HistoryLimitMicrosoftSQL},
    {"ExchangeBackupPlugin", "Exchange", ProductFeature::HistoryLimitExchangeVSS},
    {"RemovableMediaBackupPlugin", "Removable media", ProductFeature::Undefined},
    {"NetworkSharesBackupPlugin", "Network shares", ProductFeature::HistoryLimitNetworkShares},
    {"SystemStateBackupPlugin", "System state (VSS)", ProductFeature::HistoryLimitSystemState},
    {"VMWareBackupPlugin", "VMware", ProductFeature::HistoryLimitVMWare},
    {"UndefinedBackupPlugin", "Undefined", ProductFeature::Undefined},
    {"VssMsSqlBackupPlugin", "MS SQL (VSS)", ProductFeature::HistoryLimitVssMsSql},
    {"VssSharePointBackupPlugin", "SharePoint (VSS)", ProductFeature::HistoryLimitVssSharePoint},
    {"OracleBackupPlugin", "Oracle", ProductFeature::HistoryLimitOracle},
    {"SimsBackupPlugin", "SIMS data", ProductFeature::HistoryLimitSims},
    {"VssHyperVBackupPlugin", "Hyper-V (VSS)", ProductFeature::HistoryLimitVssHyperV},
    {"MySqlBackupPlugin", "MySQL", ProductFeature::HistoryLimitMySql},
    {"VirtualDisasterRecoveryPlugin", "Virtual disaster recovery", ProductFeature::Undefined},
    {"BareMetalRestorePlugin", "Bare-metal restore", ProductFeature::Undefined},
    {"LinuxSystemStateBackupPlugin", "Linux system state",
     ProductFeature::HistoryLimitLinuxSystemState},
    {"ExchangeOnlineBackupPlugin", "Office 365 Exchange", ProductFeature::Undefined},
    {"OneDriveOnlineBackupPlugin", "Office 365 OneDrive", ProductFeature::Undefined},
}};

// Names tried in this order when a plugin name is read; the system-state
// name is resolved separately.
constexpr std::array<DataSource::Enum, 18> PluginNameOrder = {
    DataSource::FileSystem,       DataSource::LinuxSystemState,
    DataSource::MsSql,            DataSource::VssExchange,
    DataSource::NetworkShares,    DataSource::RemovableMedia,
    DataSource::VMWare,           DataSource::VssMsSql,
    DataSource::VssSharePoint,    DataSource::Oracle,
    DataSource::Sims,             DataSource::VssHyperV,
    DataSource::MySql,            DataSource::VirtualDisasterRecovery,
    DataSource::BareMetalRestore, DataSource::ExchangeOnline,
    DataSource::OneDriveOnline,   DataSource::Undefined,
};

bool EqualsIgnoreAsciiCase(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (upper(a[i]) != upper(other[i])) {
            return false;
        }
    }
    return true;
}

bool HasPlugin(int32_t dataSource) {
    return IsValidDataSource(dataSource) && dataSource != DataSource::Total;
}

}  // namespace

bool IsValidDataSource(int32_t dataSource) {
    return dataSource >= DataSource::First && dataSource <= DataSource::Last;
}

DataSource::Enum DataSourceFromPluginName(const std::string& pluginName) {
    if (EqualsIgnoreAsciiCase(pluginName, "FsBackupPlugin")) {
        return DataSource::FileSystem;
    }
    if (EqualsIgnoreAsciiCase(pluginName, "SystemStateBackupPlugin")) {
        return SystemStateDataSource();
    }
    for (DataSource::Enum source : PluginNameOrder) {
        if (EqualsIgnoreAsciiCase(pluginName, DataSourceRows[source].PluginName)) {
            return source;
        }
    }
    QUINDLE_ASSERT_TEXT("!\"Undefined data source name\"");
    return DataSource::Undefined;
}

std::string DataSourceToPluginName(int32_t dataSource) {
    return DataSourceRows[HasPlugin(dataSource) ? static_cast<size_t>(dataSource) : 0].PluginName;
}

std::string DataSourceDisplayName(int32_t dataSource) {
    return DataSourceRows[HasPlugin(dataSource) ? static_cast<size_t>(dataSource) : 0].DisplayName;
}

ProductFeature::Enum PluginHistoryLimitFeature(int32_t dataSource) {
    if (IsValidDataSource(dataSource)) {
        const ProductFeature::Enum feature =
            DataSourceRows[static_cast<size_t>(dataSource)].HistoryLimitFeature;
        if (feature != ProductFeature::Undefined) {
            return feature;
        }
    }
    QUINDLE_ASSERT_TEXT("!\"Plugin does not have history limit feature\"");
    return ProductFeature::Undefined;
}

DataSource::Enum SystemStateDataSource() {
    // The old-system branch exists for hosts older than any this program runs on;
    // a kernel version says nothing about it.
    constexpr int32_t CurrentSystemMajorVersion = 6;
    return SystemStateDataSourceForMajorVersion(CurrentSystemMajorVersion);
}

DataSource::Enum SystemStateDataSourceForMajorVersion(int32_t majorVersion) {
    return majorVersion > 5 ? DataSource::VssSystemState : DataSource::SystemState;
}

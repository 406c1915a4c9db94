#include "core/config/client/ConfigParameterTable.h"

#include <initializer_list>
#include <set>
#include <utility>

#include "core/logging/AssertionHook.h"

namespace {

using Rows = std::vector<ConfigParameter>;

void AddPlain(Rows& rows, const char* section, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        rows.push_back({name, section, name});
    }
}

void AddQualified(Rows& rows, const char* section, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        rows.push_back({std::string(section) + "::" + key, section, key});
    }
}

Rows BuildParameterTable() {
    Rows rows;
    AddPlain(rows, "Exchange", {"SuppressCircularLoggingMessage"});
    AddPlain(rows, "General",
             {"SeedingPath",
              "SeedingMode",
              "OfflineMode",
              "Server",
              "ReadOnlyMode",
              "VirtualDisasterRecoveryMode",
              "VdrStartCloudVmAfterRestore",
              "VdrAzureRestoreVirtualMachineName",
              "VdrAzureRestoreServiceName",
              "VdrAzureInstanceSize",
              "VdrAzureLocation",
              "VdrAzureCreateRemoteDesktopEndpoint",
              "VdrAmazonInstanceType",
              "VdrAmazonRegion",
              "VdrToAmazonDiskSizeLimitInGb",
              "PostVdrCustomActions",
              "VdrRunningFpLimit",
              "VdrFpInitializationTimeoutInSeconds",
              "VdrVmBootTimeoutInSeconds",
              "VdrVmBootDelayInSeconds",
              "BootedVdrVmScreenSizeInKb",
              "GetVdrCheckReportSystemLogCount",
              "DisableQueueTablePacking",
              "ChangeDetectionBasedRestoreEnabled",
              "EnableRestoreFromAnotherSliceVersionWithTheSameHash",
              "RecoveryConsoleSessionStartTimeout",
              "RecoveryConsoleSessionCheckIntervalInMinutes",
              "InstallationId",
              "BareMetalRestoreMode",
              "ManagedContinuousRestoreMode",
              "VssDisabled",
              "User",
              "Password",
              "EncryptionKey",
              "AlternativeEncryptionKey",
              "UseProxy",
              "ProxyType",
              "ProxyAddress",
              "ProxyPort",
              "UseProxyAuthorization",
              "ProxyUsername",
              "ProxyPassword",
              "CommunicationPort",
              "BackupCacheSynchronizationRequested",
              "NodePathBuilderCachedFoldersCount",
              "PathToLocalStorage",
              "SslVersion",
              "SynchronizationThreadCount",
              "QueueContentSizeLimitInMb",
              "InteractiveConfigurationRequired",
              "AfterRestoreAction",
              "ApplicationVersion",
              "VdrRestorePolicyForceOverwrite"});
    AddPlain(rows, "Logging", {"LogsLocation"});
    AddPlain(rows, "General", {"TempDir", "BackupThreadsCount"});
    AddQualified(rows, "HyperV",
                 {"UseSnapshotLimitsOnBackup", "LimitSnapshotSizeGB", "LimitSnapshotComponentsCount"});
    AddQualified(rows, "MsSql",
                 {"UseSnapshotLimitsOnBackup", "LimitSnapshotSizeGB", "LimitSnapshotComponentsCount",
                  "UseCopyOnlySnapshot"});
    AddQualified(rows, "SharePoint",
                 {"UseSnapshotLimitsOnBackup", "LimitSnapshotSizeGB", "LimitSnapshotComponentsCount"});
    AddPlain(rows, "General",
             {"EnableNodeNameCaseSensitivityDetection", "ZeroFileSizeDropDetectionEnabled", "HostVm",
              "HostDatacenter", "HostStorage", "RestoreDownloadThreadCount"});
    AddPlain(rows, "VirtualDrive",
             {"ShowLatestAvailableFiles", "ShowAllSessions", "InitialVirtualDriveLetter",
              "ExtendedVirtualDriveLogging", "VirtualDriveRestoreCacheEnabled",
              "VirtualDriveRestoreCacheType", "VirtualDriveRestoreCacheLocation",
              "VirtualDriveRestoreCacheKeepAlways", "VirtualDriveRestoreCacheSizeLimitInMb",
              "VirtualDriveReadAheadCacheEnabled"});
    AddPlain(rows, "Versioning",
             {"AccountHomeFolderVersion", "LocalMirraneVersion",
              "LocalMirraneVersionValidityMarkerVersion", "FunctionalProcessLocalStateVersion",
              "BackupAcceleratorVersion", "AuditCredentialsEncryptionVersion",
              "PostAllClientSettingsToServiceVersion", "LastSuccessfulyInitializedApplicationVersion",
              "ResurrectedDefragmentedSlicesCheckVersion"});
    AddPlain(rows, "HttpServer",
             {"HttpServerPort", "HttpServerEnabled", "HttpServerAddress", "HttpServerDevelopersWebDir"});
    AddPlain(rows, "General",
             {"RestoreMailAddress", "RestoreMailSendPeriodicity", "AcceleratedVssProcessingEnabled",
              "EnableSliceHashIndexInReadOnlyMode", "IgnoreMissedScheduledBackup"});
    AddPlain(rows, "WebUI",
             {"WebUIAuthenticationTokenSecret", "AuthenticationTokenSaved", "WebUiResourcesFilePrefix"});
    AddPlain(rows, "FileChangeTracking",
             {"BackupAcceleratorRetentionDays", "ConsistencyCheckPeriodicityInSeconds",
              "ConsistencyCheckReadLimitInKbPerSeconds", "ConsistencyCheckContextMaxLifeTimeInSeconds",
              "InvalidationByConsitencyCheckDisabled", "InvalidationOnDriverErrorDisabled"});
    AddPlain(rows, "Database",
             {"DatabaseLogger", "DatabaseProfiler", "DatabaseAutoTransactionSize", "CacheSize",
              "TempStoreOnDisk", "TempStorePath"});
    AddPlain(rows, "IndividualRestore", {"VirtualDiskMountMode"});

    // Look-ups stop at the first match, so names and pairs must be unique.
    std::set<std::string> names;
    std::set<std::pair<std::string, std::string>> pairs;
    for (const ConfigParameter& row : rows) {
        if (!names.insert(row.Name).second) {
            QUINDLE_ASSERT_TEXT("!\"Client parameter name listed twice\"");
        }
        if (!pairs.emplace(row.Section, row.Key).second) {
            QUINDLE_ASSERT_TEXT("!\"Client parameter section and key listed twice\"");
        }
    }
    return rows;
}

// Built before the program's entry point runs, read without locks after.
[[maybe_unused]] const Rows& g_parameterTable = ConfigParameterTable();

}  // namespace

const std::vector<ConfigParameter>& ConfigParameterTable() {
    static const Rows table = BuildParameterTable();
    return table;
}

bool ParameterEntryOf(const std::string& name, ConfigParameter& entry) {
    for (const ConfigParameter& row : ConfigParameterTable()) {
        if (row.Name == name) {
            entry = row;
            return true;
        }
    }
    return false;
}

std::string ParameterNameOf(const std::string& section, const std::string& key) {
    for (const ConfigParameter& row : ConfigParameterTable()) {
        if (row.Key == key && row.Section == section) {
            return row.Name;
        }
    }
    return key;
}

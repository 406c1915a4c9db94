#include "core/config/client/ClientSettingDescriptors.h"

#include <utility>

#include "core/config/BrandingConfig.h"

namespace {

constexpr int32_t kHideEncryptionKeyHashParameter = 32;
const char kEncryptionKeyHash[] = "EncryptionKeyHash";

std::vector<ClientSettingDescriptor> BuildDescriptorTable() {
    // Name, group, value kind, place, flags.
    return {
        {"User", "Authentication", 2, 1, 5},
        {"Password", "Authentication", 2, 1, 5},
        {"PasswordPolicy", "Authentication", 2, 1, 7},
        {"EncryptionKey", "Authentication", 2, 1, 5},
        {"EncryptionKeyHash", "Authentication", 2, 2, 5},
        {"EncryptionMethod", "Authentication", 2, 2, 5},
        {"GuiPassword", "Authentication", 2, 2, 7},
        {"AllowRestoreOnlyForProtectedGui", "Authentication", 1, 2, 7},
        {"AlternativeEncryptionKey", "Authentication", 2, 1, 5},
        {"AlternativeUserName", "Authentication", 2, 2, 7},
        {"AlternativeUserDomain", "Authentication", 2, 2, 7},
        {"AlternativeUserPassword", "Authentication", 2, 2, 7},
        {"OfflineMode", "Connection", 1, 1, 7},
        {"Server", "Connection", 2, 1, 7},
        {"BandwithThrottlingLimited", "Connection", 1, 2, 7},
        {"DataThroughputUnits", "Connection", 2, 2, 7},
        {"ConnectionCheckInterval", "Connection", 0, 1, 7},
        {"UseProxy", "Connection", 1, 1, 7},
        {"ProxyType", "Connection", 2, 1, 7},
        {"ProxyAddress", "Connection", 2, 1, 7},
        {"ProxyPort", "Connection", 0, 1, 7},
        {"UseProxyAuthorization", "Connection", 1, 1, 7},
        {"ProxyUsername", "Connection", 2, 1, 7},
        {"ProxyPassword", "Connection", 2, 1, 7},
        {"ReadOnlyMode", "Connection", 1, 1, 7},
        {"VirtualDisasterRecoveryMode", "Connection", 1, 1, 1},
        {"VdrStartCloudVmAfterRestore", "VirtualDisasterRecovery", 0, 1, 7},
        {"VdrAzureRestoreVirtualMachineName", "VirtualDisasterRecovery", 2, 1, 7},
        {"VdrAzureRestoreServiceName", "VirtualDisasterRecovery", 2, 1, 7},
        {"VdrAzureInstanceSize", "VirtualDisasterRecovery", 2, 1, 7},
        {"VdrAzureLocation", "VirtualDisasterRecovery", 2, 1, 7},
        {"VdrAzureCreateRemoteDesktopEndpoint", "VirtualDisasterRecovery", 1, 1, 7},
        {"VdrAmazonInstanceType", "VirtualDisasterRecovery", 2, 1, 1},
        {"VdrAmazonRegion", "VirtualDisasterRecovery", 2, 1, 1},
        {"VdrToAmazonDiskSizeLimitInGb", "VirtualDisasterRecovery", 2, 1, 1},
        {"PostVdrCustomActions", "VirtualDisasterRecovery", 2, 1, 1},
        {"VdrRunningFpLimit", "VirtualDisasterRecovery", 0, 1, 7},
        {"VdrFpInitializationTimeoutInSeconds", "VirtualDisasterRecovery", 0, 1, 7},
        {"VdrVmBootTimeoutInSeconds", "VirtualDisasterRecovery", 0, 1, 7},
        {"VdrVmBootDelayInSeconds", "VirtualDisasterRecovery", 0, 1, 7},
        {"BootedVdrVmScreenSizeInKb", "VirtualDisasterRecovery", 0, 1, 7},
        {"VdrRestorePolicyForceOverwrite", "VirtualDisasterRecovery", 1, 1, 7},
        {"GetVdrCheckReportSystemLogCount", "VirtualDisasterRecovery", 0, 1, 7},
        {"BareMetalRestoreMode", "Connection", 1, 1, 1},
        {"ManagedContinuousRestoreMode", "Local", 1, 1, 1},
        {"VssDisabled", "Connection", 1, 1, 1},
        {"SslVersion", "Connection", 2, 1, 7},
        {"CommunicationPort", "Connection", 2, 1, 7},
        {"HttpServerEnabled", "HttpServer", 1, 1, 1},
        {"HttpServerAddress", "HttpServer", 2, 1, 1},
        {"HttpServerPort", "HttpServer", 0, 1, 7},
        {"HttpServerDevelopersWebDir", "HttpServer", 2, 1, 1},
        {"RecoveryConsoleSessionStartTimeout", "RecoveryConsole", 0, 1, 7},
        {"RecoveryConsoleSessionCheckIntervalInMinutes", "RecoveryConsole", 0, 1, 7},
        {"RestoreCacheEnabled", "Caching", 1, 2, 7},
        {"RestoreCacheType", "Caching", 2, 2, 7},
        {"RestoreCacheLocation", "Caching", 2, 2, 7},
        {"RestoreCacheSizeLimitInMb", "Caching", 0, 2, 7},
        {"RestoreCacheKeepAlways", "Caching", 1, 1, 7},
        {"BackupCacheEnabled", "Caching", 1, 2, 7},
        {"BackupCacheLocation", "Caching", 2, 2, 7},
        {"BackupCacheUser", "Caching", 2, 2, 7},
        {"BackupCachePassword", "Caching", 2, 2, 7},
        {"OfflineRestoreEnabled", "Caching", 1, 2, 7},
        {"OfflineRestoreSavedCacheStatus", "Caching", 1, 2, 7},
        {"OfflineRestoreSavedCacheLocation", "Caching", 2, 2, 7},
        {"NodePathBuilderCachedFoldersCount", "Caching", 0, 1, 7},
        {"MailAddress", "Reporting", 2, 2, 7},
        {"MailSendPeriodicity", "Reporting", 0, 2, 7},
        {"RestoreMailAddress", "Reporting", 2, 1, 7},
        {"RestoreMailSendPeriodicity", "Reporting", 0, 1, 7},
        {"BackupToVirtualDiskEnabled", "Local", 1, 2, 7},
        {"BackupToVirtualDiskPath", "Local", 2, 2, 7},
        {"BackupToVirtualDiskUser", "Local", 2, 2, 7},
        {"BackupToVirtualDiskPassword", "Local", 2, 2, 7},
        {"BackupToVirtualDiskType", "Local", 2, 2, 7},
        {"SuppressCircularLoggingMessage", "Exchange", 1, 1, 7},
        {"SeedingPath", "Local", 2, 2, 7},
        {"SeedingMode", "Local", 0, 2, 7},
        {"PathToLocalStorage", "Local", 2, 1, 7},
        {"PathToLocalStorageOnBackupMachine", "Local", 2, 2, 7},
        {"EnableRemoteConnection", "Local", 1, 2, 7},
        {"SchedulingChangedFromGui", "Local", 1, 2, 7},
        {"BackupCacheChangedFromGui", "Local", 1, 2, 7},
        {"BandwidthThrottlingChangedFromGui", "Local", 1, 2, 7},
        {"ConfigurationFinished", "Local", 1, 2, 7},
        {"ConfigurationFinishedWithMessage", "Local", 2, 2, 7},
        {"ProductName", "Local", 2, 1, 7},
        {"PartnerName", "Local", 2, 1, 7},
        {"PartnerServiceType", "Local", 2, 1, 7},
        {"GroupName", "Local", 2, 1, 7},
        {"MsSqlDeltaRestore", "Local", 1, 1, 7},
        {"AllowDataSharing", "Local", 1, 2, 7},
        {"Language", "Local", 2, 2, 7},
        {"TempDir", "Local", 2, 1, 7},
        {"LogsLocation", "Local", 2, 1, 7},
        {"ProductName", "Local", 2, 3, 1},
        {"IsInReserveMode", "Local", 1, 4, 1},
        {"ReserveModeMessage", "Local", 2, 4, 1},
        {"InteractiveConfigurationRequired", "Local", 1, 1, 7},
        {"ForceCleaning", "Local", 2, 2, 7},
        {"AfterRestoreAction", "Local", 2, 1, 7},
        {"UpdatePackagesMaxAllowedVersion", "Local", 2, 3, 7},
        {"SynchronizationThreadCount", "Local", 0, 1, 7},
        {"QueueContentSizeLimitInMb", "Local", 0, 1, 1},
        {"InstallationId", "Local", 2, 1, 7},
        {"ApplicationVersion", "Local", 2, 1, 7},
        {"HyperV::UseSnapshotLimitsOnBackup", "Local", 1, 1, 7},
        {"HyperV::LimitSnapshotSizeGB", "Local", 0, 1, 7},
        {"HyperV::LimitSnapshotComponentsCount", "Local", 0, 1, 7},
        {"MsSql::UseSnapshotLimitsOnBackup", "Local", 1, 1, 7},
        {"MsSql::LimitSnapshotSizeGB", "Local", 0, 1, 7},
        {"MsSql::LimitSnapshotComponentsCount", "Local", 0, 1, 7},
        {"SharePoint::UseSnapshotLimitsOnBackup", "Local", 1, 1, 7},
        {"SharePoint::LimitSnapshotSizeGB", "Local", 0, 1, 7},
        {"SharePoint::LimitSnapshotComponentsCount", "Local", 0, 1, 7},
        {"EnableNodeNameCaseSensitivityDetection", "Local", 1, 1, 1},
        {"ZeroFileSizeDropDetectionEnabled", "Local", 1, 1, 1},
        {"DisableQueueTablePacking", "Local", 1, 1, 7},
        {"ChangeDetectionBasedRestoreEnabled", "Local", 1, 1, 7},
        {"EnableRestoreFromAnotherSliceVersionWithTheSameHash", "Local", 1, 1, 7},
        {"IgnoreMissedScheduledBackup", "Local", 1, 1, 7},
        {"ProfileId", "Local", 0, 2, 7},
        {"ProfileVersion", "Local", 0, 2, 7},
        {"ProfileApplyStatus", "Local", 0, 2, 7},
        {"IsBackupRegisterToSQLiteMigrationRunning", "Local", 1, 4, 1},
        {"IsEncryptionOfLocalDatabaseRunning", "Local", 1, 4, 1},
        {"LastSuccessfulyInitializedApplicationVersion", "Local", 2, 1, 1},
        {"BackupCacheSynchronizationRequested", "Local", 1, 1, 7},
        {"Version", "Versioning", 2, 4, 7},
        {"AccountHomeFolderVersion", "Versioning", 0, 1, 7},
        {"BackupAcceleratorVersion", "Versioning", 0, 1, 7},
        {"LocalMirraneVersion", "Versioning", 0, 1, 7},
        {"LocalMirraneVersionValidityMarkerVersion", "Versioning", 0, 1, 7},
        {"PostAllClientSettingsToServiceVersion", "Versioning", 0, 1, 7},
        {"BandwidthThrottlingVersion", "Versioning", 0, 2, 7},
        {"FunctionalProcessLocalStateVersion", "Versioning", 0, 2, 7},
        {"AuditCredentialsEncryptionVersion", "Versioning", 0, 2, 7},
        {"PatchingSlicerCrcFileDeletionVersion", "Versioning", 0, 2, 7},
        {"ArchivedSlicesAreNotCleanedChecker", "Versioning", 0, 2, 7},
        {"ResurrectedDefragmentedSlicesCheckVersion", "Versioning", 0, 1, 7},
        {"ShowLatestAvailableFiles", "VirtualDrive", 1, 1, 7},
        {"ShowAllSessions", "VirtualDrive", 1, 1, 7},
        {"InitialVirtualDriveLetter", "VirtualDrive", 2, 1, 7},
        {"ExtendedVirtualDriveLogging", "VirtualDrive", 1, 1, 7},
        {"VirtualDriveRestoreCacheEnabled", "VirtualDrive", 1, 1, 7},
        {"VirtualDriveRestoreCacheType", "VirtualDrive", 2, 1, 7},
        {"VirtualDriveRestoreCacheLocation", "VirtualDrive", 2, 1, 7},
        {"VirtualDriveRestoreCacheKeepAlways", "VirtualDrive", 1, 1, 7},
        {"VirtualDriveRestoreCacheSizeLimitInMb", "VirtualDrive", 0, 1, 7},
        {"VirtualDriveReadAheadCacheEnabled", "VirtualDrive", 1, 1, 7},
        {"SimsServer", "Sims", 2, 2, 7},
        {"SimsDatabase", "Sims", 2, 2, 7},
        {"SimsUser", "Sims", 2, 2, 7},
        {"SimsPassword", "Sims", 2, 2, 7},
        {"SimsPathToDBA", "Sims", 2, 2, 7},
        {"SimsPathToShared", "Sims", 2, 2, 7},
        {"SimsPathToDMS", "Sims", 2, 2, 7},
        {"SimsBackupMaster", "Sims", 2, 2, 7},
        {"DiscoverDatabase", "Sims", 2, 2, 7},
        {"DiscoverPathToDBA", "Sims", 2, 2, 7},
        {"FmsServer", "Sims", 2, 2, 7},
        {"FmsDatabase", "Sims", 2, 2, 7},
        {"FmsUser", "Sims", 2, 2, 7},
        {"FmsPassword", "Sims", 2, 2, 7},
        {"FmsPathToDBA", "Sims", 2, 2, 7},
        {"BackupAcceleratorFileMask", "BackupAccelerator", 2, 2, 7},
        {"BackupAcceleratorExcludedMask", "BackupAccelerator", 2, 2, 7},
        {"BackupAcceleratorMinTrackingSize", "BackupAccelerator", 0, 2, 7},
        {"BackupAcceleratorMaxMemoryUsage", "BackupAccelerator", 0, 2, 7},
        {"BackupAcceleratorPollInterval", "BackupAccelerator", 0, 2, 7},
        {"ConsistencyCheckPeriodicityInSeconds", "BackupAccelerator", 0, 1, 7},
        {"ConsistencyCheckContextMaxLifeTimeInSeconds", "BackupAccelerator", 0, 1, 7},
        {"ConsistencyCheckReadLimitInKbPerSeconds", "BackupAccelerator", 0, 1, 7},
        {"InvalidationByConsitencyCheckDisabled", "BackupAccelerator", 1, 1, 7},
        {"InvalidationOnDriverErrorDisabled", "BackupAccelerator", 1, 1, 7},
        {"BackupAcceleratorRetentionDays", "BackupAccelerator", 2, 2, 7},
        {"AcceleratedVssProcessingEnabled", "BackupAccelerator", 0, 1, 7},
        {"AutomaticFileSelectionSelectedGroups", "AutomaticFileSelection", 2, 2, 7},
        {"PluginsEnabledForBackup", "All", 2, 2, 7},
        {"SizeDisplayUnit", "All", 0, 2, 7},
        {"AdvancedAccountInfo", "All", 2, 2, 7},
        {"HalvornWindowsInstallerName", "All", 2, 2, 1},
        {"PseudoLocalizationType", "All", 2, 4, 7},
        {"InitialBackupRegisterSynchronizationRequired", "All", 0, 4, 1},
        {"CanBmrRestoreLastSession", "All", 0, 4, 1},
        {"BackupThreadsCount", "All", 0, 1, 7},
        {"RestoreDownloadThreadCount", "All", 0, 1, 7},
        {"GlobalExclusionFilter", "All", 2, 2, 7},
        {"HostVm", "Local", 2, 1, 7},
        {"HostDatacenter", "Local", 2, 1, 7},
        {"HostStorage", "Local", 2, 1, 7},
        {"EnableSliceHashIndexInReadOnlyMode", "Local", 1, 1, 7},
        {"WebUIAuthenticationTokenSecret", "WebUI", 2, 1, 7},
        {"AuthenticationTokenSaved", "WebUI", 1, 1, 7},
        {"WebUiResourcesFilePrefix", "WebUI", 2, 1, 7},
        {"VirtualDiskMountMode", "IndividualRestore", 2, 1, 7},
    };
}

// Built before the program's entry point runs, read without locks after.
[[maybe_unused]] const std::vector<ClientSettingDescriptor>& g_descriptorTable = ClientSettingDescriptors();

}  // namespace

const std::vector<ClientSettingDescriptor>& ClientSettingDescriptors() {
    static const std::vector<ClientSettingDescriptor> table = BuildDescriptorTable();
    return table;
}

bool IsEncryptionKeyHashSuppressed(const std::string& brandingPath) {
    const std::string path = BrandingConfig::Load(brandingPath, BrandingConfig::kLoadOrThrow);
    return BrandingConfig::GetParameterOr(path, kHideEncryptionKeyHashParameter, "0") == "1";
}

ClientSettingDescriptorEnumerator::ClientSettingDescriptorEnumerator(int32_t place,
                                                                     const std::string& brandingPath,
                                                                     std::string group)
    : m_group(std::move(group)),
      m_place(place),
      m_hideEncryptionKeyHash(IsEncryptionKeyHashSuppressed(brandingPath)) {}

bool ClientSettingDescriptorEnumerator::Next(ClientSettingDescriptor& descriptor) {
    const std::vector<ClientSettingDescriptor>& table = ClientSettingDescriptors();
    while (m_position < table.size()) {
        const ClientSettingDescriptor& row = table[m_position++];
        descriptor = row;
        if (!m_group.empty() && row.Group != m_group) continue;
        if (m_place != 0 && row.Place != m_place) continue;
        if (m_hideEncryptionKeyHash && row.Name == kEncryptionKeyHash) continue;
        return true;
    }
    return false;
}

std::shared_ptr<IForwardIterator<ClientSettingDescriptor>> MakeClientSettingEnumerator(
    const std::string& brandingPath) {
    return std::make_shared<ClientSettingDescriptorEnumerator>(kPlaceConfigurationFile, brandingPath);
}

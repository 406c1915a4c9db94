#include "model/ProductFeatures.h"

#include <set>
#include <vector>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/util/Scrambler.h"
#include "core/util/TextUtilities.h"
#include "core/util/Version.h"
#include "model/DataSource.h"

namespace {

constexpr const char* UpdatePackagesMaxAllowedVersionName = "UpdatePackagesMaxAllowedVersion";

// The default of UpdatePackagesMaxAllowedVersion: the version "0" in its
// stored, scrambled form.
Variant ScrambledZero() { return Variant(Scrambler().Scramble("0")); }

std::vector<std::pair<ProductFeature::Enum, FeatureInfo>> CatalogueRows() {
    struct Row {
        ProductFeature::Enum Feature;
        const char* Name;
        FeatureType::Enum Type;
        FeatureUnits::Enum Units;
        FeatureGroup::Enum Group;
        Variant Default;
    };
    const Row rows[] = {
        {ProductFeature::Undefined, "Undefined", FeatureType::Undefined, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::BandwidthThrottling, "BandwidthThrottling", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Performance, Variant(int64_t{1})},
        {ProductFeature::AdvancedScheduling, "AdvancedScheduling", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupPlatformIPlist, "BackupPlatformIPlist", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, Variant(std::string(""))},
        {ProductFeature::ExtraEncryption, "ExtraEncryption", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Security, Variant(int64_t{1})},
        {ProductFeature::HistoryLimit, "HistoryLimit", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimits, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitUnits, "HistoryLimitUnits", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::HistoryLimits, Variant(std::string("days"))},
        {ProductFeature::HistoryLimitInVersions, "HistoryLimitInVersions", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimits, Variant(int64_t{1})},
        {ProductFeature::Backup, "Backup", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupUserRights, "BackupUserRights", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Security, Variant(int64_t{1})},
        {ProductFeature::MaximumBandwidth, "MaximumBandwidth", FeatureType::Number, FeatureUnits::KilobitsPerSecond, FeatureGroup::Performance, Variant(int64_t{-1})},
        {ProductFeature::MaximumFileSize, "MaximumFileSize", FeatureType::Number, FeatureUnits::Gigabytes, FeatureGroup::Selection, Variant(int64_t{-1})},
        {ProductFeature::MaximumSelectionSize, "MaximumSelectionSize", FeatureType::Number, FeatureUnits::Gigabytes, FeatureGroup::Selection, Variant(int64_t{-1})},
        {ProductFeature::MaximumTotalSelectionSize, "MaximumTotalSelectionSize", FeatureType::Number, FeatureUnits::Gigabytes, FeatureGroup::Selection, Variant(int64_t{-1})},
        {ProductFeature::MaximumUsedStorage, "MaximumUsedStorage", FeatureType::Number, FeatureUnits::Gigabytes, FeatureGroup::Selection, Variant(int64_t{-1})},
        {ProductFeature::NoRestore, "NoRestore", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::PrePostBackupActions, "PrePostBackupActions", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::Priorities, "Priorities", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::Proxy, "Proxy", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::SearchInRestoreWindow, "SearchInRestoreWindow", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::SettingsWindow, "SettingsWindow", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::VirtualDrive, "VirtualDrive", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::RemovableStorage, "RemovableStorage", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::CanRunOn64BitOs, "CanRunOn64BitOs", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::ClientPlatform, Variant(int64_t{1})},
        {ProductFeature::CanRunOnPhysicalMachine, "CanRunOnPhysicalMachine", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::ClientPlatform, Variant(int64_t{1})},
        {ProductFeature::Branding, "Branding", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::Skinning, "Skinning", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::RemoteManagement, "RemoteManagement", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Security, Variant(int64_t{1})},
        {ProductFeature::LocalCache, "LocalCache", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Performance, Variant(int64_t{1})},
        {ProductFeature::LastErrorCode, "LastErrorCode", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::MaximumVirtualMachinesCount, "MaximumVirtualMachinesCount", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::VMware, Variant(int64_t{-1})},
        {ProductFeature::Edu, "Edu", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::MaximumAllowedVersion, "MaximumAllowedVersion", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, Variant(std::string(""))},
        {ProductFeature::CommonFilesStorage, "CommonFilesStorage", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, Variant(std::string(""))},
        {ProductFeature::Archiving, "Archiving", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupFileSystem, "BackupFileSystem", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupSystemState, "BackupSystemState", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupMicrosoftSQL, "BackupMicrosoftSQL", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupNetworkShares, "BackupNetworkShares", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupExchangeVSS, "BackupExchangeVSS", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupVMWare, "BackupVMWare", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupVssHyperV, "BackupVssHyperV", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupVssMsSql, "BackupVssMsSql", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupVssSharePoint, "BackupVssSharePoint", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupOracle, "BackupOracle", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupSims, "BackupSims", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupMySql, "BackupMySql", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{1})},
        {ProductFeature::BackupVirtualDisasterRecovery, "BackupVirtualDisasterRecovery", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupBareMetalRestore, "BackupBareMetalRestore", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupLinuxSystemState, "BackupLinuxSystemState", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::BackupPlugins, Variant(int64_t{0})},
        {ProductFeature::Darwin, "Darwin", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToOs, Variant(int64_t{1})},
        {ProductFeature::Linux, "Linux", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToOs, Variant(int64_t{1})},
        {ProductFeature::Server2003, "Server2003", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::Server2008, "Server2008", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::Windows2000, "Windows2000", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::WindowsXP, "WindowsXP", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::WindowsVista, "WindowsVista", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::Windows7, "Windows7", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::Windows8, "Windows8", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::WindowsServer8, "WindowsServer8", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::Windows10, "Windows10", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::WindowsServer10, "WindowsServer10", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::LimitedToWindowsOs, Variant(int64_t{1})},
        {ProductFeature::AdjustableBackupSelection, "AdjustableBackupSelection", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::AdjustableDatasourceBackupSelection, "AdjustableDatasourceBackupSelection", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(std::string("All"))},
        {ProductFeature::AllowFilters, "AllowFilters", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::BasicScheduling, "BasicScheduling", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{1})},
        {ProductFeature::HistoryLimitFileSystem, "HistoryLimitFileSystem", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitSystemState, "HistoryLimitSystemState", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitMicrosoftSQL, "HistoryLimitMicrosoftSQL", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitNetworkShares, "HistoryLimitNetworkShares", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitExchangeVSS, "HistoryLimitExchangeVSS", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitVMWare, "HistoryLimitVMWare", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitVssHyperV, "HistoryLimitVssHyperV", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitVssMsSql, "HistoryLimitVssMsSql", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitVssSharePoint, "HistoryLimitVssSharePoint", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitOracle, "HistoryLimitOracle", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitSims, "HistoryLimitSims", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitMySql, "HistoryLimitMySql", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::HistoryLimitLinuxSystemState, "HistoryLimitLinuxSystemState", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::HistoryLimitsPerPlugin, Variant(int64_t{-1})},
        {ProductFeature::MaxFolderNameLength, "MaxFolderNameLength", FeatureType::Number, FeatureUnits::Characters, FeatureGroup::None, Variant(int64_t{260})},
        {ProductFeature::RestoreOnly, "RestoreOnly", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::UpdatePackagesMaxAllowedVersion, "UpdatePackagesMaxAllowedVersion", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, ScrambledZero()},
        {ProductFeature::IsDeviceAssignedToTvCompany, "IsDeviceAssignedToTvCompany", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::PhysicalToVirtualBackup, "PhysicalToVirtualBackup", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::FileSystemExamining, "FileSystemExamining", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::FileChangeTracking, "FileChangeTracking", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::StandbyImage, "StandbyImage", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::AutomaticFileSelection, "AutomaticFileSelection", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::BackupAccelerator, "BackupAccelerator", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::DirectorySizeCalculation, "DirectorySizeCalculation", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::VssSnapshotManagement, "VssSnapshotManagement", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{1})},
        {ProductFeature::MultithreadedBackup, "MultithreadedBackup", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::ExchangeIndividualRestore, "ExchangeIndividualRestore", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::RestoreToNetworkSharesOnly, "RestoreToNetworkSharesOnly", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::Gui, Variant(int64_t{0})},
        {ProductFeature::AntiCrypto, "AntiCrypto", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::FeatureFlags, "FeatureFlags", FeatureType::Number, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::GlobalBackupExclusionFilter, "GlobalBackupExclusionFilter", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, Variant(std::string(""))},
        {ProductFeature::GlobalBackupExclusionFilterEnabled, "GlobalBackupExclusionFilterEnabled", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::NotAcceleratedFiles, "NotAcceleratedFiles", FeatureType::String, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},
        {ProductFeature::AllowNonLoopbackAccess, "AllowNonLoopbackAccess", FeatureType::Boolean, FeatureUnits::Undefined, FeatureGroup::None, Variant(int64_t{0})},    };
    std::vector<std::pair<ProductFeature::Enum, FeatureInfo>> result;
    for (const Row& row : rows) {
        result.emplace_back(row.Feature,
                            FeatureInfo(row.Name, row.Type, row.Units, row.Group, row.Default));
    }
    return result;
}

std::map<ProductFeature::Enum, FeatureInfo> BuildCatalogue() {
    std::map<ProductFeature::Enum, FeatureInfo> catalogue;
    std::set<std::string> names;
    for (auto& [feature, info] : CatalogueRows()) {
        QUINDLE_ASSERT(names.insert(info.Name).second);
        QUINDLE_ASSERT(catalogue.emplace(feature, std::move(info)).second);
    }
    return catalogue;
}

}  // namespace

const std::map<ProductFeature::Enum, FeatureInfo>& FeatureCatalogue() {
    static const std::map<ProductFeature::Enum, FeatureInfo> catalogue = BuildCatalogue();
    return catalogue;
}

ProductFeature::Enum ProductFeatureFromString(const std::string& name) {
    for (const auto& [feature, info] : FeatureCatalogue()) {
        if (info.Name.size() == name.size() && info.Name == name) {
            return feature;
        }
    }
    QUINDLE_ASSERT_TEXT("!\"Unknown feature\"");
    return ProductFeature::Undefined;
}

std::string ProductFeatureToString(int32_t feature) {
    const auto& catalogue = FeatureCatalogue();
    const auto found = catalogue.find(static_cast<ProductFeature::Enum>(feature));
    if (found == catalogue.end()) {
        QUINDLE_ASSERT_TEXT("!\"Unknown feature\"");
        return "Undefined";
    }
    return found->second.Name;
}

std::string FeatureMapToText(const FeatureMap& features) {
    ValidateFeatureMap(features);
    std::string text;
    for (const auto& [feature, value] : features) {
        text += ProductFeatureToString(feature);
        text += '=';
        text += value;
        text += '\n';
    }
    return text;
}

void FeatureMapFromText(const std::string& text, FeatureMap& features) {
    features.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::string name;
        std::string value;
        if (line.empty() || !SplitKeyValue(line, name, value)) {
            continue;
        }
        features.emplace(ProductFeatureFromString(name), value);
    }
}

void ValidateFeatureMap(const FeatureMap& features) {
    for (const auto& [feature, value] : features) {
        ValidateFeatureValue(ProductFeatureToString(feature), value);
    }
}

void ValidateFeatureValue(const std::string& name, const std::string& value) {
    // The text form has one feature per line: a line feed in a value would
    // be read back as a feature of its own.
    if (value.find('\n') != std::string::npos) {
        ThrowSpecificException105(MessageStream()
                                  << "Value of feature " << name << " contains a line break");
    }
    if (name == UpdatePackagesMaxAllowedVersionName) {
        Version::Parse(value, false);
    }
}

void MigrateAdjustableBackupSelection(FeatureMap& features) {
    if (features.count(ProductFeature::AdjustableDatasourceBackupSelection) != 0) {
        features.erase(ProductFeature::AdjustableBackupSelection);
        return;
    }
    const auto old = features.find(ProductFeature::AdjustableBackupSelection);
    if (old == features.end()) {
        return;
    }
    features[ProductFeature::AdjustableDatasourceBackupSelection] =
        old->second == "1" ? "All" : "None";
    features.erase(ProductFeature::AdjustableBackupSelection);
}

bool IsInvalidHistoryLimit(const std::string& value) {
    // Only the canonical decimal text of a number counts.
    const bool negative = !value.empty() && value[0] == '-';
    const std::string digits = negative ? value.substr(1) : value;
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
        (negative && digits == "0")) {
        return true;
    }
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return true;
        }
    }
    return negative || std::stoll(digits) > 9999;
}

void NormalizeDailyHistoryLimits(FeatureMap& features) {
    const auto units = features.find(ProductFeature::HistoryLimitUnits);
    if (units == features.end() || units->second != "days") {
        return;
    }
    const DataSource::Enum sources[] = {
        DataSource::FileSystem,    DataSource::SystemState,   DataSource::LinuxSystemState,
        DataSource::MsSql,         DataSource::VssExchange,   DataSource::NetworkShares,
        DataSource::VssSystemState, DataSource::VMWare,       DataSource::VssMsSql,
        DataSource::VssSharePoint, DataSource::Oracle,        DataSource::Sims,
        DataSource::VssHyperV,     DataSource::MySql};
    for (DataSource::Enum source : sources) {
        const auto limit = features.find(PluginHistoryLimitFeature(source));
        if (limit != features.end() && IsInvalidHistoryLimit(limit->second)) {
            limit->second = SpecialNumberToString(SpecialNumber::Unlimited);
        }
    }
}

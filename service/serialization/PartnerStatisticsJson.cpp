/*
 * Reads the partner statistics the service sends: statistics report rows, daily indicative totals,
 * and per-device breakdowns with device counts per edition. Nothing here writes JSON. The enum
 * tables are function-local statics, built on first call and shared by all callers.
 * DetailedPartnerInfoJson runs DeviceDetalizationJson once for the partner total and once per
 * listed device, and each of those runs SkuKeyJson for every key of its per-edition counts.
 * Storage sizes throughout pass through ReadSpan as 64-bit fractions.
 */
#include "service/serialization/PartnerStatisticsJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/PartnerJson.h"

using namespace JsonSerialization;

// Each report column has a fixed number here, and names and numbers are looked up in both
// directions. Renumbering an entry therefore changes what JSON already sent decodes to.
const EnumNameMap& PartnerStatisticsFieldNames() {
    static const EnumNameMap names(0, {
        {0, "Undefined"},
        {1, "SubRootName"},
        {2, "DistributorName"},
        {3, "SubDistributorName"},
        {4, "ResellerName"},
        {5, "ParentName"},
        {6, "ParentId"},
        {7, "PartnerName"},
        {8, "PartnerId"},
        {9, "ResponsibleUserName"},
        {10, "ResponsibleUserId"},
        {11, "Addess"},
        {12, "City"},
        {13, "State"},
        {14, "ZipCode"},
        {15, "Country"},
        {16, "Website"},
        {17, "Contact"},
        {18, "Email"},
        {19, "Phone"},
        {20, "PartnerState"},
        {21, "TrialDate"},
        {22, "FirstTrialDate"},
        {23, "TrialEndDate"},
        {24, "ProductionDate"},
        {25, "RejectionDate"},
        {26, "RejectionReason"},
        {27, "FirstHalvornInstallDate"},
        {28, "SecondHalvornInstallDate"},
        {29, "LastHalvornInstallDate"},
        {30, "MaxServersDuringTrial"},
        {31, "MaxWorkstationsDuringTrial"},
        {32, "MaxDataSelectedDuringTrial"},
        {33, "MaxDevicesDuringTrial"},
        {34, "ActivationFlag"},
        {35, "AdvCode"},
        {36, "LocCode"},
        {37, "GreatPlainsId"},
        {38, "ChannelPartnerId"},
        {39, "SearchTerm"},
        {40, "MaxPermittedTrialLength"},
        {41, "VelInstallationDate"},
        {42, "UsedStorage"},
        {43, "SelectedSize"},
        {44, "ServerCount"},
        {45, "WorkStationCount"},
        {46, "LastTimestamp"},
        {47, "FileSystemProductionSelectedSize"},
        {48, "FileSystemProductionCount"},
        {49, "SystemStateProductionSelectedSize"},
        {50, "SystemStateProductionCount"},
        {51, "MsSqlProductionSelectedSize"},
        {52, "MsSqlProductionCount"},
        {53, "VssExchangeProductionSelectedSize"},
        {54, "VssExchangeProductionCount"},
        {55, "NetworkSharesProductionSelectedSize"},
        {56, "NetworkSharesProductionCount"},
        {57, "VssSystemStateProductionSelectedSize"},
        {58, "VssSystemStateProductionCount"},
        {59, "VMWareProductionSelectedSize"},
        {60, "VMWareProductionCount"},
        {61, "VssMsSqlProductionSelectedSize"},
        {62, "VssMsSqlProductionCount"},
        {63, "VssSharePointProductionSelectedSize"},
        {64, "VssSharePointProductionCount"},
        {65, "OracleProductionSelectedSize"},
        {66, "OracleProductionCount"},
        {67, "SimsProductionSelectedSize"},
        {68, "SimsProductionCount"},
        {69, "VssHyperVProductionSelectedSize"},
        {70, "VssHyperVProductionCount"},
        {71, "MySqlProductionSelectedSize"},
        {72, "MySqlProductionCount"},
        {73, "LinuxSystemStateProductionSelectedSize"},
        {74, "LinuxSystemStateProductionCount"},
        {75, "Count"},
    });
    return names;
}

const EnumNameMap& SkuNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Quenmoor"},
                                       {2, "Kestrune"},
                                       {3, "Olvaris"},
                                       {4, "Glimmerton"},
                                       {5, "Mornquist"},
                                       {6, "Fenmarrow"},
                                       {7, "Count"}});
    return names;
}

namespace {

// Passes the member under key, when ReadMemberWith hands one on, to ReadInt64Fraction, which
// writes straight into span. Every storage size in this file goes through here, so they all decode
// the same way.
void ReadSpan(const Json::Value& json, const char* key, Fraction& span) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadInt64Fraction(member, span); });
}

}  // namespace

namespace PartnerStatisticsJson {

void Read(const Json::Value& json, PartnerStatistics& statistics) {
    ReadMember(json, "PartnerId", statistics.PartnerId);
    ReadMemberWith(json, "Values", [&](const Json::Value& member) { ReadList(member, statistics.Values); });
}

}  // namespace PartnerStatisticsJson

namespace IndicativeInfoJson {

// Day and the three production counts are plain members, while the two storage totals are
// fractions read through ReadSpan.
void Read(const Json::Value& json, IndicativeInfo& info) {
    ReadMember(json, "Day", info.Day);
    ReadSpan(json, "TotalSelectedSize", info.TotalSelectedSize);
    ReadSpan(json, "TotalUsedStorage", info.TotalUsedStorage);
    ReadMember(json, "TotalNumberOfServersInProduction", info.TotalNumberOfServersInProduction);
    ReadMember(json, "TotalNumberOfResellersInProduction", info.TotalNumberOfResellersInProduction);
    ReadMember(json, "TotalNumberOfEndCustomersInProduction", info.TotalNumberOfEndCustomersInProduction);
}

}  // namespace IndicativeInfoJson

namespace SkuKeyJson {

void Read(const Json::Value& json, SkuKey& key) {
    // The edition comes by name through SkuNames, so "Kestrune" yields 2.
    ReadEnumMember(json, "Sku", SkuNames(), key.Sku);
    ReadMember(json, "AdjustedExtraStorage", key.AdjustedExtraStorage);
}

}  // namespace SkuKeyJson

namespace DeviceDetalizationJson {

void Read(const Json::Value& json, DeviceDetalizationInfo& info) {
    ReadMember(json, "DeviceName", info.DeviceName);
    ReadMember(json, "DevicesCount", info.DevicesCount);
    ReadMember(json, "ServersCount", info.ServersCount);
    ReadMember(json, "WorkstationsCount", info.WorkstationsCount);
    ReadSpan(json, "UsedStorage", info.UsedStorage);
    ReadSpan(json, "SelectedSize", info.SelectedSize);
    ReadMemberWith(json, "SkuDevicesCount", [&](const Json::Value& member) {
        // Each element must be a two-element array: element 0 is the edition key object and
        // element 1 is its device count. The map is filled locally and moved into info only after
        // the loop, so the result replaces the earlier counts instead of merging with them.
        // Example: [[key A, 3], [key B, 5]] gives two entries, 3 and 5.
        RequireArray(member);
        std::map<SkuKey, int32_t> counts;
        for (const Json::Value& pair : member) {
            RequireArraySize(pair, 2);
            SkuKey key;
            SkuKeyJson::Read(pair[0], key);
            // Starts at 0 so count has a defined value before ReadInt fills it from element 1.
            int32_t count = 0;
            ReadInt(pair[1], count);
            counts.emplace(key, count);
        }
        info.SkuDevicesCount = std::move(counts);
    });
}

}  // namespace DeviceDetalizationJson

namespace DetailedPartnerInfoJson {

void Read(const Json::Value& json, DetailedPartnerInfo& info) {
    // The partner total uses the same reader as each listed device, so both have the same shape.
    ReadMemberWith(json, "TotalPartnerInfo",
                   [&](const Json::Value& member) { DeviceDetalizationJson::Read(member, info.TotalPartnerInfo); });
    ReadMemberWith(json, "DeviceDetalization", [&](const Json::Value& member) {
        // ReadListWith hands each element and its target record to this lambda, which forwards
        // them to DeviceDetalizationJson::Read.
        ReadListWith(member, info.DeviceDetalization, [](const Json::Value& element, DeviceDetalizationInfo& device) {
            DeviceDetalizationJson::Read(element, device);
        });
    });
    // The partner record under "PartnerInfo" is read by PartnerInfoJson from PartnerJson, not by
    // the member helpers used above.
    PartnerInfoJson::ReadMember(json, "PartnerInfo", info.PartnerInfo);
}

}  // namespace DetailedPartnerInfoJson

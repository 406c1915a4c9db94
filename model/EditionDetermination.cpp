#include "model/EditionDetermination.h"

#include <array>
#include <limits>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/Version.h"
#include "model/StatisticsFields.h"
#include "model/StatisticsTextConversions.h"

namespace {

constexpr int64_t Gibibyte = int64_t{1} << 30;
constexpr int64_t WorkstationStorageLimit = 100 * Gibibyte;
constexpr int64_t ServerStorageLimit = 500 * Gibibyte;
constexpr int64_t OverageUnit = Gibibyte * 1024;  // 2^40 bytes
constexpr const char* OverageSeparator = " ";
constexpr const char* OverageUnitText = "TB";

constexpr std::array<int32_t, 2> VirtualizationDataSources = {DataSource::VssHyperV,
                                                                DataSource::VMWare};
constexpr std::array<int32_t, 7> ServerApplicationDataSources = {
    DataSource::NetworkShares, DataSource::VssExchange, DataSource::VssSharePoint,
    DataSource::VssMsSql,      DataSource::MsSql,       DataSource::MySql,
    DataSource::Oracle};

constexpr int32_t WindowsFamily = 1;
constexpr int32_t DarwinFamily = 2;
constexpr int32_t ServerOsType = 2;

// A number cell that holds a text without a number counts as its default:
// one bad cell must not stop the conversion of the whole record.
template <typename Reader>
auto ReadNumber(const StatisticsValues& values, int32_t field, Reader read,
                decltype(read(Variant())) fallback) -> decltype(read(Variant())) {
    const Variant& cell = values.Get(field);
    try {
        return read(cell);
    } catch (const std::exception&) {
        LogRecordStart(LogLevel::Warning)
            << "Statistics field " << StatisticsFieldShortName(field)
            << " holds no number: \"" << cell.ToStringOrDefault("") << "\"";
        return fallback;
    }
}

}  // namespace

StockKeepingUnit::Enum DetermineStockKeepingUnit(const StatisticsValues& values,
                                                 const std::string& editionText) {
    if (editionText == StockKeepingUnitToString(StockKeepingUnit::Quenmoor)) {
        return StockKeepingUnit::Quenmoor;
    }
    using namespace StatisticsField;
    const std::set<int32_t> sources =
        ActiveDataSources(values.Get(ActivePlugins).ToStringOrDefault(""));
    const bool virtualization = ContainsAnyDataSource(sources, VirtualizationDataSources);
    const bool applications = ContainsAnyDataSource(sources, ServerApplicationDataSources);

    const int64_t usedStorage = ReadNumber(
        values, UsedStorage, [](const Variant& v) { return v.ToInt64OrDefault(0); }, int64_t{0});
    const int32_t osType = ReadNumber(
        values, OsType, [](const Variant& v) { return v.ToIntOrDefault(1); }, int32_t{1});
    const std::string clientVersion = values.Get(ClientVersion).ToStringOrDefault("");
    const int32_t accountId = ReadNumber(
        values, AccountId, [](const Variant& v) { return v.ToIntOrDefault(-1); }, int32_t{-1});
    const std::string accountName = values.Get(AccountName).ToStringOrDefault("");

    if (IsWorkstationDevice(osType, clientVersion, usedStorage, virtualization || applications,
                            accountId, accountName)) {
        return usedStorage > WorkstationStorageLimit ? StockKeepingUnit::Olvaris
                                                     : StockKeepingUnit::Kestrune;
    }
    if (usedStorage > ServerStorageLimit || virtualization) {
        return StockKeepingUnit::Fenmarrow;
    }
    if (usedStorage > WorkstationStorageLimit || applications) {
        return StockKeepingUnit::Mornquist;
    }
    return StockKeepingUnit::Glimmerton;
}

bool IsWorkstationDevice(int32_t osType, const std::string& clientVersion, int64_t usedStorage,
                         bool hasServerDataSources, int32_t accountId,
                         const std::string& accountName) {
    if (hasServerDataSources || usedStorage > ServerStorageLimit) {
        return false;
    }
    const std::string platform = GetClientPlatform(clientVersion, accountId, accountName);
    switch (statistics_text::OsFamilyFromPlatform(platform)) {
    case 0:
    case DarwinFamily: return true;
    case WindowsFamily: return osType != ServerOsType;
    default: return false;
    }
}

std::string GetClientPlatform(const std::string& clientVersion, int32_t accountId,
                              const std::string& accountName) {
    try {
        return Version::Parse(clientVersion, false).Label;
    } catch (const std::exception& error) {
        // Any parse failure, not only the program's own: the device's text is outside input.
        LogRecordStart(LogLevel::Error)
            << "Statistics with wrong client version was posted for account #" << accountId
            << " (" << accountName << "): " << error.what();
        return std::string();
    }
}

std::set<int32_t> ActiveDataSources(const std::string& letters) {
    std::set<int32_t> sources;
    for (char letter : letters) {
        sources.insert(DataSourceFromShortName(std::string(1, letter)));
    }
    return sources;
}

bool ContainsAnyDataSource(const std::set<int32_t>& sources, std::span<const int32_t> wanted) {
    for (int32_t source : wanted) {
        if (sources.count(source) != 0) {
            return true;
        }
    }
    return false;
}

int64_t StorageOverage(int32_t edition, int64_t usedStorage, int64_t unit) {
    if (edition != StockKeepingUnit::Fenmarrow || usedStorage <= OverageUnit) {
        return 0;
    }
    if (!QUINDLE_ASSERT(unit > 0)) {
        return 0;
    }
    // In 128 bits: devices report any size, and the rounding must not overflow.
    const __int128 x = static_cast<__int128>(usedStorage) - OverageUnit - 1;
    const __int128 overage = unit + x - x % unit;
    return overage > std::numeric_limits<int64_t>::max()
               ? std::numeric_limits<int64_t>::max()
               : static_cast<int64_t>(overage);
}

std::string StockKeepingUnitText(int32_t edition, int64_t usedStorage) {
    const int64_t overage = StorageOverage(edition, usedStorage, OverageUnit);
    std::string text = StockKeepingUnitToString(edition);
    if (overage > 0) {
        // (overage + unit) / unit without the sum: overage is a whole number of units.
        text += OverageSeparator;
        text += std::to_string(overage / OverageUnit + 1);
        text += OverageUnitText;
    }
    return text;
}

/*
 * Converts statistics-history wire records into the session's records: column descriptions,
 * aggregate descriptors, time series points and trial activity. Every wire enumeration goes
 * through one checked reader, which throws SpecificException<105> for a number outside the given
 * range. Timestamps become UnixTime, and sizes given in MiB become bytes.
 */
#include "service/soap/SoapStatisticsHistoryConverters.h"

#include <cstring>
#include <type_traits>

#include "base/Exception.h"
#include "service/soap/SoapValueHelpers.h"

namespace {

// Reads the enumeration's raw number and returns it only when first <= value <= last; what names
// the value in the error message. The number is widened to 64 bits so that the comparison with the
// int32 bounds uses the full value.
template <typename WireEnum>
int32_t HistoryWireEnumValue(const WireEnum& wire, int32_t first, int32_t last, const char* what) {
    // A plain C enum may hold any number: read its bytes before trusting it.
    std::underlying_type_t<WireEnum> raw{};
    std::memcpy(&raw, &wire, sizeof raw);
    const int64_t value = static_cast<int64_t>(raw);
    if (value < first || value > last) {
        ThrowSpecificException105(MessageStream() << "Cannot convert " << what << " " << value << ".");
    }
    return static_cast<int32_t>(value);
}

// A MiB is 1024 * 1024 = 1048576 bytes, so a maxUsedStorageInMb of 3 becomes 3145728.0.
constexpr double kBytesPerMib = 1024.0 * 1024.0;

}  // namespace

ColumnInfo ColumnInfoFromSoap(const mansvc__ColumnInfo& wire) {
    ColumnInfo column;
    column.ShortName = wire.shortName;
    column.Name = wire.name;
    column.ValueType = static_cast<StatisticsFieldType::Enum>(HistoryWireEnumValue(
        wire.valueType, StatisticsFieldType::String, StatisticsFieldType::ColorBar, "column value type"));
    return column;
}

StatisticsAggregateDescriptor StatisticsAggregateDescriptorFromSoap(
    const mansvc_14_0_0__StatisticsAggregateDescriptor& wire) {
    StatisticsAggregateDescriptor descriptor;
    descriptor.Id = wire.id;
    // Entity numbers 0 and 1 are accepted, and 2 throws. The timestamp below is taken as given,
    // without the SoapTimeOrZero mapping used for trial dates.
    descriptor.Entity = HistoryWireEnumValue(wire.entity, 0, 1, "aggregate entity");
    descriptor.Name = wire.name;
    descriptor.Unit = wire.unit;
    descriptor.Category = wire.category;
    descriptor.Expression = wire.expression;
    descriptor.Filter = wire.filter;
    descriptor.Timestamp = UnixTime::FromSeconds(static_cast<int64_t>(wire.timestamp));
    return descriptor;
}

TimeSeriesPoint TimeSeriesPointFromSoap(const mansvc__TimeSeriesPoint& wire) {
    TimeSeriesPoint point;
    point.Timestamp = UnixTime::FromSeconds(static_cast<int64_t>(wire.timestamp));
    point.DataPoint = wire.dataPoint;
    return point;
}

RecentAggregatedStatisticsHistoryInfo RecentAggregatedStatisticsHistoryInfoFromSoap(
    const mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo& wire) {
    RecentAggregatedStatisticsHistoryInfo info;
    info.PartnerId = wire.partnerId;
    info.AggregateId = wire.aggregateId;
    // This reuses the point conversion, so the timestamp is read the same way as in a time series.
    const TimeSeriesPoint point = TimeSeriesPointFromSoap(wire.timeSeriesPoint);
    info.Timestamp = point.Timestamp;
    info.DataPoint = point.DataPoint;
    return info;
}

TrialActivityIndicators TrialActivityIndicatorsFromSoap(const mansvc_13_2_0__TrialActivityIndicators& wire) {
    TrialActivityIndicators indicators;
    indicators.PartnerId = wire.partnerId;
    indicators.FirstClientInstallDate = SoapTimeOrZero(static_cast<int64_t>(wire.firstClientInstallDate));
    indicators.SecondClientInstallDate = SoapTimeOrZero(static_cast<int64_t>(wire.secondClientInstallDate));
    indicators.LastClientInstallDate = SoapTimeOrZero(static_cast<int64_t>(wire.lastClientInstallDate));
    indicators.MaxServers = wire.maxServers;
    indicators.MaxWorkstations = wire.maxWorkstations;
    indicators.MaxClients = wire.maxClients;
    indicators.MaxUsedStorage = static_cast<double>(wire.maxUsedStorageInMb) * kBytesPerMib;
    indicators.MaxSelectedSize = static_cast<double>(wire.maxSelectedSizeInMb) * kBytesPerMib;
    return indicators;
}

/*
 * Converts statistics-aggregate records, time-series points, query forms and trial indicators
 * between model structs and JSON. An aggregated history reply is parsed into a map from aggregate
 * id to its points and kept, with the id list, in an AggregatedStatisticsHistory. That history
 * hands each series out through an iterator holding its own copy. Query forms are write-only and
 * emit every key, and each id list is rebuilt from a null value on every write.
 */
#include "service/serialization/AggregateJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

using namespace JsonSerialization;

const EnumNameMap& StatisticsAggregateEntityNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "Account"}, {1, "Partner"}});
    return names;
}

namespace StatisticsAggregateDescriptorJson {

// Timestamp is read as a 64-bit count of seconds and converted with UnixTime::FromSeconds; Write
// sends Seconds() back, so the pair round-trips whole seconds.
void Read(const Json::Value& json, StatisticsAggregateDescriptor& descriptor) {
    ReadMember(json, "Id", descriptor.Id);
    ReadEnumMember(json, "Entity", StatisticsAggregateEntityNames(), descriptor.Entity);
    ReadMember(json, "Name", descriptor.Name);
    ReadMember(json, "Unit", descriptor.Unit);
    ReadMember(json, "Category", descriptor.Category);
    ReadMember(json, "Expression", descriptor.Expression);
    ReadMember(json, "Filter", descriptor.Filter);
    ReadMemberWith(json, "Timestamp", [&](const Json::Value& member) {
        int64_t seconds = 0;
        ReadInt64(member, seconds);
        descriptor.Timestamp = UnixTime::FromSeconds(seconds);
    });
}

void Write(const StatisticsAggregateDescriptor& descriptor, Json::Value& json) {
    WriteMember(descriptor.Id, "Id", json);
    // The enum goes straight into json["Entity"]; on a null or object value, operator[] creates
    // the key.
    WriteEnum(descriptor.Entity, StatisticsAggregateEntityNames(), json["Entity"]);
    WriteMember(descriptor.Name, "Name", json);
    WriteMember(descriptor.Unit, "Unit", json);
    WriteMember(descriptor.Category, "Category", json);
    WriteMember(descriptor.Expression, "Expression", json);
    WriteMember(descriptor.Filter, "Filter", json);
    WriteInt64(descriptor.Timestamp.Seconds(), json["Timestamp"]);
}

}  // namespace StatisticsAggregateDescriptorJson

namespace TimeSeriesPointJson {

void Read(const Json::Value& json, TimeSeriesPoint& point) {
    // Looked up without a presence rule of their own: a missing key reads 0.
    UnixTime timestamp;
    int64_t data = 0;
    ReadMember(json, "timestamp", timestamp);
    ReadMember(json, "data", data);
    point.Timestamp = timestamp;
    point.DataPoint = data;
}

}  // namespace TimeSeriesPointJson

namespace AggregatedStatisticsHistoryInfoJson {

void Read(const Json::Value& json, AggregatedStatisticsHistoryInfoPerPartner& info) {
    ReadMember(json, "PartnerId", info.PartnerId);
    ReadMember(json, "AggregateId", info.AggregateId);
    // The point sits nested under "AggregatedInfo" and is read with the point form, so its missing
    // keys read 0 as well.
    ReadMemberWith(json, "AggregatedInfo", [&](const Json::Value& member) { TimeSeriesPointJson::Read(member, info.Point); });
}

}  // namespace AggregatedStatisticsHistoryInfoJson

namespace {

class SeriesIterator : public IForwardIterator<TimeSeriesPoint> {
public:
    // Takes the points by value and moves them in, so the iterator never refers back to the
    // history and may outlive it.
    explicit SeriesIterator(std::vector<TimeSeriesPoint> points) : m_points(std::move(points)) {}
    // Hands out one point per call by copy; once m_next reaches the end, every later call returns
    // false and leaves item untouched.
    bool Next(TimeSeriesPoint& item) override {
        if (m_next >= m_points.size()) return false;
        item = m_points[m_next++];
        return true;
    }

private:
    std::vector<TimeSeriesPoint> m_points;
    // Index of the next point to hand out; it only grows.
    size_t m_next = 0;
};

const Json::Value& MemberOrNull(const Json::Value& json, const char* key) {
    // A function-local static, so the reference returned for a missing key stays valid after the
    // call.
    static const Json::Value null;
    const Json::Value* member = FindMember(json, key);
    return member == nullptr ? null : *member;
}

}  // namespace

AggregatedStatisticsHistory::AggregatedStatisticsHistory(std::vector<int32_t> collectionIndex,
                                                         std::map<int32_t, std::vector<TimeSeriesPoint>> registry)
    : m_collectionIndex(std::move(collectionIndex)), m_registry(std::move(registry)) {}

// Returns a copy, so callers cannot change the stored order.
std::vector<int32_t> AggregatedStatisticsHistory::GetCollectionIndex() const { return m_collectionIndex; }

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> AggregatedStatisticsHistory::EnumerateSeries(
    int32_t aggregateId) const {
    const auto found = m_registry.find(aggregateId);
    // The found series is copied into the iterator; an unknown id gets an empty vector, whose
    // iterator returns false on the first Next.
    return std::make_unique<SeriesIterator>(found == m_registry.end() ? std::vector<TimeSeriesPoint>()
                                                                      : found->second);
}

namespace AggregatedStatisticsHistoryJson {

void Read(const Json::Value& json, std::unique_ptr<AggregatedStatisticsHistory>& history) {
    // A value that is no object is refused like every other form.
    RequireObject(json, "collectionIndex");
    std::vector<int32_t> index;
    // A missing "collectionIndex" reaches ReadList as a null value through MemberOrNull.
    ReadList(MemberOrNull(json, "collectionIndex"), index);
    RequireObject(json, "registry");
    const Json::Value& registry = MemberOrNull(json, "registry");
    RequireArray(registry);
    std::map<int32_t, std::vector<TimeSeriesPoint>> series;
    for (const Json::Value& element : registry) {
        // Each registry entry must be a pair: the aggregate id, then the array of its points.
        RequireArraySize(element, 2);
        int32_t id = 0;
        ReadInt(element[0], id);
        std::vector<TimeSeriesPoint> points;
        ReadListWith(element[1], points,
                     [](const Json::Value& point, TimeSeriesPoint& target) { TimeSeriesPointJson::Read(point, target); });
        // emplace does nothing for an id already in the map, so the first series wins. Example:
        // [[5, [p]], [5, [q]]] leaves 5 mapped to [p].
        series.emplace(id, std::move(points));
    }
    // The pointer is assigned only after every entry is read, so a read that stops partway leaves
    // the previous history in place.
    history = std::make_unique<AggregatedStatisticsHistory>(std::move(index), std::move(series));
}

}  // namespace AggregatedStatisticsHistoryJson

namespace {

void WriteIds(const std::vector<int32_t>& ids, const char* key, Json::Value& json) {
    Json::Value& member = json[key];
    // Resetting to null first drops whatever the key held, so WriteList starts from an empty value
    // each time.
    member = Json::Value();
    WriteList(ids, member);
}

}  // namespace

namespace AggregatedStatisticsHistoryQueryJson {

// Every key is written; From and To go through the plain writer.
void Write(const AggregatedStatisticsHistoryQuery& query, Json::Value& json) {
    WriteMember(query.PartnerId, "PartnerId", json);
    WriteMember(query.From, "From", json);
    WriteMember(query.To, "To", json);
    WriteIds(query.Aggregates, "Aggregates", json);
}

}  // namespace AggregatedStatisticsHistoryQueryJson

namespace PartnerRangeAggregatedStatisticsHistoryQueryJson {

void Write(const PartnerRangeAggregatedStatisticsHistoryQuery& query, Json::Value& json) {
    WriteIds(query.Partners, "Partners", json);
    WriteMember(query.From, "From", json);
    WriteMember(query.To, "To", json);
    WriteIds(query.Aggregates, "Aggregates", json);
}

}  // namespace PartnerRangeAggregatedStatisticsHistoryQueryJson

namespace RecentAggregatedStatisticsHistoryQueryJson {

void Write(const RecentAggregatedStatisticsHistoryQuery& query, Json::Value& json) {
    WriteIds(query.Partners, "Partners", json);
    WriteIds(query.Aggregates, "Aggregates", json);
}

}  // namespace RecentAggregatedStatisticsHistoryQueryJson

namespace TrialActivityIndicatorsQueryJson {

void Write(const TrialActivityIndicatorsQuery& query, Json::Value& json) { WriteIds(query.Partners, "Partners", json); }

}  // namespace TrialActivityIndicatorsQueryJson

namespace TrialActivityIndicatorsJson {

namespace {

// Reads an integer byte count and stores it as a double; counts above 2^53 bytes lose their lowest
// digits in the conversion.
void ReadSize(const Json::Value& json, const char* key, double& size) {
    ReadMemberWith(json, key, [&](const Json::Value& member) {
        int64_t bytes = 0;
        ReadInt64(member, bytes);
        size = static_cast<double>(bytes);
    });
}

}  // namespace

// Only the two size members go through ReadSize; the rest use the plain reader.
void Read(const Json::Value& json, TrialActivityIndicators& indicators) {
    ReadMember(json, "PartnerId", indicators.PartnerId);
    ReadMember(json, "FirstClientInstallDate", indicators.FirstClientInstallDate);
    ReadMember(json, "SecondClientInstallDate", indicators.SecondClientInstallDate);
    ReadMember(json, "LastClientInstallDate", indicators.LastClientInstallDate);
    ReadMember(json, "MaxServers", indicators.MaxServers);
    ReadMember(json, "MaxWorkstations", indicators.MaxWorkstations);
    ReadMember(json, "MaxClients", indicators.MaxClients);
    ReadSize(json, "MaxUsedStorage", indicators.MaxUsedStorage);
    ReadSize(json, "MaxSelectedSize", indicators.MaxSelectedSize);
}

}  // namespace TrialActivityIndicatorsJson

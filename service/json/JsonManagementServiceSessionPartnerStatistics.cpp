/*
 * Client side of partner statistics requests over JSON: each method packs its arguments into a
 * params object, sends it through JsonStub::Call under the method's own name, and turns the reply
 * into an iterator or a string. Two anonymous helpers build the shared request shapes, one for id
 * lists and one for a partner and a day. No state is kept between calls, and each request is built
 * from scratch.
 */
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/PartnerStatisticsJson.h"

using JsonSerialization::WriteMember;

namespace {

// Ids in the caller's order; an empty list goes out as null.
void WritePartnerStatisticsIds(const std::vector<int32_t>& ids, Json::Value& json) {
    // Appending to a null value turns it into an array. One id yields a one-element array, and no
    // ids leave the value untouched.
    for (int32_t id : ids) json.append(id);
}

// Shared by the detailed-info and detalization requests, which send the same three members and
// differ only in method name and reply shape.
Json::Value PartnerStatisticsDay(int32_t partnerId, UnixTime date, bool withDetailedStatistics) {
    Json::Value params;
    WriteMember(partnerId, "partnerId", params);
    JsonSerialization::WriteUInt64Member(date, "date", params);
    WriteMember(withDetailedStatistics, "withDetailedStatistics", params);
    return params;
}

}  // namespace

std::unique_ptr<IForwardIterator<PartnerStatistics>> JsonManagementServiceSession::ReportPartnerStatistics(
    const std::vector<int32_t>& partners, const std::vector<ReportStatisticsField::Enum>& fields, UnixTime from,
    UnixTime to) {
    Json::Value params;
    // Indexing params creates the "partners" member before the writer runs, so the key is present
    // even when the list is empty.
    WritePartnerStatisticsIds(partners, params["partners"]);
    Json::Value& names = params["fields"];
    for (ReportStatisticsField::Enum field : fields) {
        Json::Value name;
        // Each field goes out as its name from PartnerStatisticsFieldNames, in the caller's order;
        // no fields leave "fields" null.
        JsonSerialization::WriteEnum(field, PartnerStatisticsFieldNames(), name);
        names.append(name);
    }
    JsonSerialization::WriteUInt64Member(from, "from", params);
    JsonSerialization::WriteUInt64Member(to, "to", params);
    return JsonStub::ReadList<PartnerStatistics>(JsonStub::Call(*this, "ReportPartnerStatistics", params),
                                                 &PartnerStatisticsJson::Read);
}

std::unique_ptr<IForwardIterator<IndicativeInfo>> JsonManagementServiceSession::EnumerateIndicativeInfos(
    const std::vector<int32_t>& parentPartners, const std::string& monthDate) {
    Json::Value params;
    WritePartnerStatisticsIds(parentPartners, params["parentPartners"]);
    WriteMember(monthDate, "monthDate", params);
    return JsonStub::ReadList<IndicativeInfo>(JsonStub::Call(*this, "EnumerateIndicativeInfos", params),
                                              &IndicativeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<DetailedPartnerInfo>> JsonManagementServiceSession::EnumerateDetailedPartnerInfo(
    int32_t partnerId, UnixTime date, bool withDetailedStatistics) {
    return JsonStub::ReadList<DetailedPartnerInfo>(
        JsonStub::Call(*this, "EnumerateDetailedPartnerInfo",
                       PartnerStatisticsDay(partnerId, date, withDetailedStatistics)),
        &DetailedPartnerInfoJson::Read);
}

std::string JsonManagementServiceSession::GetPartnerDetalizationData(int32_t partnerId, UnixTime date,
                                                                     bool withDetailedStatistics) {
    return JsonStub::ReadValue<std::string>(JsonStub::Call(
        *this, "GetPartnerDetalizationData", PartnerStatisticsDay(partnerId, date, withDetailedStatistics)));
}

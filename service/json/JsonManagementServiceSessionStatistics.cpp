/*
 * Statistics calls over JSON: each method writes its query or values into a params object, sends
 * it with JsonStub::Call, and reads the reply as a list, a bool or nothing. The two account
 * statistics listings share one reader that also returns the reply's totals through a Settings out
 * parameter, replaced only once the list itself has been read. Time values go out as signed
 * seconds, and enums as names from their own name tables.
 */
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/AggregateJson.h"
#include "service/serialization/StatisticsJson.h"
#include "service/serialization/StatisticsReportJson.h"

using JsonSerialization::WriteMember;

namespace {

// The totals are the server's alone, and change only when the whole reply
// was read.
std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> ReadStatisticsWithTotals(const Json::Value& result,
                                                                                  Settings& totals) {
    // Starts empty, so none of the caller's old keys survive; if "totalStatistics" is absent and
    // the reader does not run, totals ends up empty.
    Settings read;
    JsonSerialization::ReadMemberWith(result, "totalStatistics",
                                      [&](const Json::Value& member) { ReadKeyValueItems(member, read); });
    // The list is read from the same reply; if this throws, the assignment below is skipped and
    // totals keeps its old contents.
    auto statistics = JsonStub::ReadList<AccountStatisticsInfo>(result, &AccountStatisticsJson::Read);
    totals = std::move(read);
    return statistics;
}

}  // namespace

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
JsonManagementServiceSession::EnumerateAccountHistoryStatistics(const AccountStatisticsQuery& query, UnixTime timeslice,
                                                                Settings& totals) {
    Json::Value params;
    AccountStatisticsQueryJson::Write(query, params["query"]);
    // The slice length goes out as signed seconds, which is the only difference from
    // EnumerateAccountStatistics besides the method name.
    JsonSerialization::WriteInt64Member(timeslice.Seconds(), "timeslice", params);
    return ReadStatisticsWithTotals(JsonStub::Call(*this, "EnumerateAccountHistoryStatistics", params), totals);
}

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
JsonManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors() {
    // There are no arguments, so params is a null Json::Value.
    return JsonStub::ReadList<StatisticsAggregateDescriptor>(
        JsonStub::Call(*this, "EnumerateStatisticsHistoryAggregateDescriptors", Json::Value()),
        &StatisticsAggregateDescriptorJson::Read);
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
JsonManagementServiceSession::EnumeratePartnerRangeAggregatedStatisticsHistory(
    const PartnerRangeAggregatedStatisticsHistoryQuery& query) {
    Json::Value params;
    // The query is written whole under "query", and each row is decoded by
    // AggregatedStatisticsHistoryInfoJson::Read.
    PartnerRangeAggregatedStatisticsHistoryQueryJson::Write(query, params["query"]);
    return JsonStub::ReadList<AggregatedStatisticsHistoryInfoPerPartner>(
        JsonStub::Call(*this, "EnumeratePartnerRangeAggregatedStatisticsHistory", params),
        &AggregatedStatisticsHistoryInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> JsonManagementServiceSession::EnumerateAccountStatistics(
    const AccountStatisticsQuery& query, Settings& totals) {
    Json::Value params;
    AccountStatisticsQueryJson::Write(query, params["query"]);
    // Uses the same reply handling as the history listing: rows and totals come from one reply.
    return ReadStatisticsWithTotals(JsonStub::Call(*this, "EnumerateAccountStatistics", params), totals);
}

std::unique_ptr<IForwardIterator<ColumnInfo>> JsonManagementServiceSession::EnumerateColumns(int32_t partnerId) {
    Json::Value params;
    WriteMember(partnerId, "partnerId", params);
    return JsonStub::ReadList<ColumnInfo>(JsonStub::Call(*this, "EnumerateColumns", params),
                                          &StatisticsColumnJson::Read);
}

void JsonManagementServiceSession::AddStatisticsHistoryAggregate(const StatisticsAggregateDescriptor& aggregate) {
    Json::Value params;
    // The descriptor goes out whole; the reply is not read, so no id for the new aggregate comes
    // back.
    StatisticsAggregateDescriptorJson::Write(aggregate, params["aggregate"]);
    JsonStub::Call(*this, "AddStatisticsHistoryAggregate", params);
}

void JsonManagementServiceSession::DeleteStatisticsHistoryAggregate(int32_t aggregateId) {
    Json::Value params;
    WriteMember(aggregateId, "aggregateId", params);
    JsonStub::Call(*this, "DeleteStatisticsHistoryAggregate", params);
}

std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>> JsonManagementServiceSession::EnumerateReports(
    const AccountStatisticsQuery& query, AccountStatisticsReportFormat::Enum format,
    AccountStatisticsReportGranularity::Enum granularity, UnixTime timestamp,
    AccountStatisticsReportSizeFormat::Enum sizeFormat) {
    Json::Value params;
    AccountStatisticsQueryJson::Write(query, params["query"]);
    // The format goes out under "reportFormat", not under the parameter's own name. Each enum is
    // turned into its name through its own table.
    JsonSerialization::WriteEnumMember(format, "reportFormat", AccountStatisticsReportFormatNames(), params);
    JsonSerialization::WriteEnumMember(granularity, "granularity", AccountStatisticsReportGranularityNames(), params);
    // The timestamp is sent as signed seconds, like timeslice above.
    JsonSerialization::WriteInt64Member(timestamp.Seconds(), "timestamp", params);
    JsonSerialization::WriteEnumMember(sizeFormat, "sizeFormat", AccountStatisticsReportSizeFormatNames(), params);
    return JsonStub::ReadList<PartnerAccountStatisticsReportPair>(JsonStub::Call(*this, "EnumerateReports", params),
                                                                  &PartnerAccountStatisticsReportPairJson::Read);
}

void JsonManagementServiceSession::UpdateStatistics(
    const std::string& token, const std::string& installationId, const CommonStatisticsEntry& commonStatisticsEntry,
    const StatisticsValues& commonStatistics, const PluginStatisticsEntry& backupPluginStatisticsEntry,
    const PluginStatisticsMap& backupPluginStatisticsMap, const PluginStatisticsEntry& restorePluginStatisticsEntry,
    const PluginStatisticsMap& restorePluginStatisticsMap) {
    Json::Value params;
    WriteMember(token, "token", params);
    WriteMember(installationId, "installationId", params);
    // Backup and restore statistics use the same entry and map writers, each under its own key, so
    // in the request the two sets differ only by key name.
    CommonStatisticsEntryJson::Write(commonStatisticsEntry, params["commonStatisticsEntry"]);
    StatisticsValuesJson::Write(commonStatistics, params["commonStatistics"]);
    PluginStatisticsEntryJson::Write(backupPluginStatisticsEntry, params["backupPluginStatisticsEntry"]);
    PluginStatisticsMapJson::Write(backupPluginStatisticsMap, params["backupPluginStatisticsMap"]);
    PluginStatisticsEntryJson::Write(restorePluginStatisticsEntry, params["restorePluginStatisticsEntry"]);
    PluginStatisticsMapJson::Write(restorePluginStatisticsMap, params["restorePluginStatisticsMap"]);
    // The reply is not read; the method returns once Call does.
    JsonStub::Call(*this, "UpdateStatistics", params);
}

bool JsonManagementServiceSession::GetCommonStatisticsByToken(const std::string& token,
                                                              CommonStatisticsEntry& commonStatisticsEntry,
                                                              StatisticsValues* statistics) {
    Json::Value params;
    WriteMember(token, "token", params);
    const Json::Value result = JsonStub::Call(*this, "GetCommonStatisticsByToken", params);
    // Read straight into the caller's entry with no fresh copy, so the entry is already changed if
    // a later read throws.
    JsonSerialization::ReadMemberWith(result, "commonStatisticsEntry", [&](const Json::Value& member) {
        CommonStatisticsEntryJson::Read(member, commonStatisticsEntry);
    });
    // A null statistics pointer skips that member entirely, even when the reply carries it.
    if (statistics != nullptr) {
        JsonSerialization::ReadMemberWith(result, "statistics", [&](const Json::Value& member) {
            StatisticsValuesJson::Read(member, *statistics);
        });
    }
    // The bool comes last, after both out parameters have been filled from the same reply.
    return JsonStub::ReadValue<bool>(result);
}

/*
 * Turns statistics, storage reservations and remote installation reports into management node
 * requests, and reads account statistics back. Statistics and reservations are sent as signed
 * query parameters on token URIs after EnsureAuthenticated. The two remote installation reports
 * are JSON documents of "puppets" posted through SendRemoteInstallationReport, which locks but
 * does not authenticate. Every request is sent while the recursive mutex is held.
 */
#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "model/StatisticsFields.h"
#include "net/management/HttpManagementService.h"
#include "net/management/NodeReplyJson.h"
#include "net/management/RunOnManagementNodes.h"
#include "net/management/StatisticsQuery.h"

namespace {

constexpr int32_t kCommonStatisticsFieldCount = 77;
constexpr int32_t kAllStatisticsFieldCount = 967;
constexpr int64_t kBytesPerMebibyte = 1048576;

std::string WriteCustomColumnsJson(const CustomColumns& columns) {
    Json::Value array;  // null when there is no column
    for (const auto& [name, value] : columns) {
        Json::Value column(Json::objectValue);
        column["Name"] = name;
        column["Value"] = value;
        // jsoncpp's append turns the null value into an array on its first call.
        array.append(column);
    }
    return WriteCompactJson(array);
}

Json::Value StatisticsJsonObject(const AccountStatisticsContainer& statistics) {
    Json::Value object(Json::objectValue);
    // Walks every field number below 967 and writes only valid fields with a defined value, as
    // text under the field's short name.
    for (int32_t field = 0; field < kAllStatisticsFieldCount; ++field) {
        if (!IsValidStatisticsField(field)) continue;
        const Variant& value = statistics.Get(field);
        if (value.IsDefined()) object[StatisticsFieldShortName(field)] = value.ToString();
    }
    return object;
}

}  // namespace

void HttpManagementService::SendStatistics(const AccountStatisticsContainer& statistics,
                                           const CustomColumns& customColumns) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        QUINDLE_ASSERT(!m_installationId.empty());
        Uri uri = TokenRequestUri(node, "stat");
        uri.AddQueryParameter({"installation_id", m_installationId});
        uri.AddQueryParameter({"custom_columns", WriteCustomColumnsJson(customColumns)});
        const Uri withStatistics = MakeUriWithStatistics(uri, statistics);
        // If MakeUriWithStatistics added no parameter, nothing is sent for this node. Comparing
        // before signing keeps the signature out of the comparison.
        if (withStatistics.GetQueryParameters() == uri.GetQueryParameters()) return;
        Uri signedUri = withStatistics;
        signedUri.AddSignature("signature", "");
        GetFromNode(node, signedUri);
    });
}

void HttpManagementService::ReserveStorage(const StorageReservations& reservations) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = TokenRequestUri(node, "reserve_storage");
        for (const auto& [key, bytes] : reservations) {
            // Bytes are sent as whole mebibytes, truncated: 1572864 bytes becomes "1", and
            // anything under 1048576 becomes "0".
            uri.AddQueryParameter({"reservedStorage_" + key, std::to_string(bytes / kBytesPerMebibyte)});
        }
        uri.AddSignature("signature", "");
        GetFromNode(node, uri);
    });
}

std::unique_ptr<Settings> HttpManagementService::RequestAccountStatistics() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        body = GetFromNode(node, TokenRequestUri(node, "accountstatistics"));
    });
    const Json::Value document = ParseNodeReplyObject(body, "RequestAccountStatistics");
    auto result = std::make_unique<Settings>();
    // Only the first 77 field numbers are read, each by its short name, without the
    // IsValidStatisticsField check used when sending.
    for (int32_t field = 0; field < kCommonStatisticsFieldCount; ++field) {
        const std::string name = StatisticsFieldShortName(field);
        Settings::MutableEntry(name, *result).Set(ReadNodeReplyText(document, name.c_str()));
    }
    return result;
}

void HttpManagementService::SendRemoteInstallationReport(const char* path, const std::string& body) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        // The body is posted as given to the caller's path, with no EnsureAuthenticated call
        // first.
        SendManagementNodePost(m_httpClient, TokenRequestUri(node, path), node.HttpUserName,
                               node.HttpPassword, body, NodeReplyKind::Ordinary);
    });
}

void HttpManagementService::ReportRemoteInstallationScan(
    const std::map<std::string, AccountStatisticsContainer>& scan) {
    // An empty scan sends no report at all.
    if (scan.empty()) return;
    Json::Value puppets(Json::arrayValue);
    for (const auto& [location, statistics] : scan) {
        Json::Value puppet(Json::objectValue);
        puppet["location"] = location;
        puppet["statistics"] = StatisticsJsonObject(statistics);
        // Each entry becomes {"location": ..., "statistics": {...}}, and the posted document is
        // {"puppets": [entries]}.
        puppets.append(puppet);
    }
    Json::Value document(Json::objectValue);
    document["puppets"] = puppets;
    SendRemoteInstallationReport("remote_installation_scan", WriteCompactJson(document));
}

void HttpManagementService::ReportRemoteInstallationStatus(
    const std::map<std::string, ManagementNodeHelper::Error>& status) {
    // An empty status map sends no report.
    if (status.empty()) return;
    Json::Value puppets(Json::arrayValue);
    for (const auto& [location, error] : status) {
        Json::Value puppet(Json::objectValue);
        puppet["location"] = location;
        // Each location's error is nested as {"error": {"code": ..., "message": ...}}.
        puppet["error"]["code"] = error.Code;
        puppet["error"]["message"] = error.Message;
        puppets.append(puppet);
    }
    Json::Value document(Json::objectValue);
    document["puppets"] = puppets;
    SendRemoteInstallationReport("remote_installation_status", WriteCompactJson(document));
}

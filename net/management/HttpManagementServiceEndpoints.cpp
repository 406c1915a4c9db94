/*
 * Hands out communication endpoints, gateway data and account node lists obtained from management
 * nodes. One "storage_batch" request fills a cache that holds an endpoint per node type, the
 * gateway data, the custom-branding switch and the maximum allowed version. Each getter takes a
 * copy and marks its type as requested. If that type was already requested since the last fill,
 * the getter refreshes the whole cache first. Copies for Home and Cabs get the account folder
 * appended to their path, and every handed-out endpoint gets an address picked from its address
 * list. Storage, update-package and account-node lookups bypass the cache and send a request on
 * each call.
 */
#include <algorithm>
#include <vector>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/util/NumberTexts.h"
#include "core/util/SmallTextParsers.h"
#include "net/management/HttpManagementService.h"
#include "net/management/NodeReplyJson.h"
#include "net/management/RunOnManagementNodes.h"

namespace {

// Reads one endpoint object of a node reply; a missing or null object
// gives the default endpoint (whose empty address list the picker refuses).
CommunicationEndpoint ReadEndpointObject(const Json::Value& document, const char* member,
                                         const std::string& request) {
    // A null member reads the whole document as the endpoint, which is how the update-package
    // lookup uses this function.
    const Json::Value& object = member != nullptr ? document[member] : document;
    CommunicationEndpoint endpoint;
    if (object.isNull()) return endpoint;
    if (!object.isObject()) {
        throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                     "Invalid management node response on \"" + request +
                                     "\" request: \"" + member + "\" is not an object");
    }
    endpoint.Address = NetworkAddress::Parse(ReadNodeReplyText(object, "Host"));
    endpoint.AddressList = ReadNodeReplyText(object, "AddressList");
    endpoint.Family = ReadNodeReplyText(object, "Family");
    endpoint.Guid = ReadNodeReplyText(object, "Guid");
    // IsLegacy is true only when StringToInt of the text gives 1; any other value leaves it false.
    endpoint.IsLegacy = StringToInt(ReadNodeReplyText(object, "IsLegacy")) == 1;
    endpoint.ModeMessage = ReadNodeReplyText(object, "ModeMessage");
    endpoint.Password = ReadNodeReplyText(object, "Password");
    endpoint.Path = ReadNodeReplyText(object, "Path");
    endpoint.Role = ReadNodeReplyText(object, "Role");
    endpoint.User = ReadNodeReplyText(object, "User");
    endpoint.CertificatePin = ReadNodeReplyText(object, "CertificatePin");
    endpoint.OptionBits = endpoint.CertificatePin.empty() ? 0 : 4;
    return endpoint;
}

// Hands out the collected guids in list order, one copy per Next call, and returns false once all
// of them have been given.
class AccountNodeGuidIterator : public IForwardIterator<std::string> {
public:
    explicit AccountNodeGuidIterator(std::vector<std::string> guids) : m_guids(std::move(guids)) {}
    bool Next(std::string& item) override {
        if (m_next >= m_guids.size()) return false;
        item = m_guids[m_next++];
        return true;
    }

private:
    std::vector<std::string> m_guids;
    size_t m_next = 0;
};

}  // namespace

void HttpManagementService::RefreshCommunicationNodes() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        body = GetFromNode(node, TokenRequestUri(node, "storage_batch"));
    });
    // Read everything into a copy first: a malformed reply changes nothing.
    const Json::Value document = ParseNodeReplyObject(body, "storage_batch");
    // Fields not written below keep their cached values in the copy.
    CommunicationNodesCache fresh = *m_endpoints;
    const std::string request = "storage_batch";
    auto& nodes = fresh.m_communicationNodes;
    // This read comes before the gateway block: a "home" that is neither null nor an object throws
    // here. The gateway code therefore only ever sees an object or nothing.
    nodes[NodeType::Home] = ReadEndpointObject(document, "home", request);
    const Json::Value& home = document["home"];
    fresh.gateway = GatewayInfo();
    if (home.isObject()) {
        fresh.gateway.GatewayAddress = NetworkAddress::Parse(ReadNodeReplyText(home, "GatewayHost"));
        fresh.gateway.HttpGatewayAddressList = ReadNodeReplyText(home, "HttpGatewayHostAddressList");
        // For example, a home Guid "abc" gives the gateway Id "abc-DAZ". With no home object, the
        // Id is just "-DAZ".
        fresh.gateway.Id = ReadNodeReplyText(home, "Guid") + "-DAZ";
    } else {
        fresh.gateway.Id = "-DAZ";
    }
    nodes[NodeType::Cabs] = ReadEndpointObject(document, "cabs", request);
    nodes[NodeType::Branding] = ReadEndpointObject(document, "branding", request);
    nodes[NodeType::WebBranding] = ReadEndpointObject(document, "web_branding", request);
    nodes[NodeType::Screenshots] = ReadEndpointObject(document, "screenshots", request);
    const Json::Value& options = document["options"];
    const Json::Value customBranding =
        options.isObject() ? options["is_custom_branding_enabled"] : Json::Value();
    // Null, bool and numbers are accepted; a string or array is refused. Missing options, or
    // options that is not an object, count as null.
    if (!customBranding.isNull() && !customBranding.isBool() && !customBranding.isNumeric()) {
        throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                     "Invalid management node response on \"storage_batch\" "
                                     "request: \"is_custom_branding_enabled\" is not a boolean");
    }
    // An absent value means enabled. Numbers go through asBool, so 0 disables and 2 enables.
    fresh.customBrandingEnabled = customBranding.isNull() || customBranding.asBool();
    nodes[NodeType::Updates] = ReadEndpointObject(document, "updates", request);
    const Json::Value& updates = document["updates"];
    // The version is empty text when the reply has no updates object, so an older version never
    // survives a refresh.
    fresh.maxAllowedVersion = updates.isObject() ? ReadNodeReplyText(updates, "maxAllowedVersion") : "";
    nodes[NodeType::DeviceConfig] = ReadEndpointObject(document, "device_config", request);
    // Clearing every flag, including Gateway and WebBranding, makes each getter's next call use
    // this reply instead of refreshing again.
    fresh.m_requestedFlags.fill(false);
    *m_endpoints = std::move(fresh);
}

void HttpManagementService::AppendAccountFolder(CommunicationEndpoint& endpoint) const {
    // With account "a" and token "t": Path "data" becomes "data/a_t", "data/" also becomes
    // "data/a_t", and an empty Path becomes "a_t".
    if (!endpoint.Path.empty() && endpoint.Path.back() != '/') endpoint.Path += '/';
    endpoint.Path += m_account + "_" + m_token;
}

void HttpManagementService::PickEndpointAddress(CommunicationEndpoint& endpoint) {
    // The picker's choice replaces any Address that ReadEndpointObject parsed from Host.
    endpoint.Address = m_addressPicker.Pick(endpoint.AddressList);
}

void HttpManagementService::HandOutEndpoint(NodeType type, CommunicationEndpoint& endpoint) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const size_t flag = static_cast<size_t>(type);
    // A type asked for twice without a refresh in between triggers a full storage_batch request,
    // which clears every flag.
    if (m_endpoints->m_requestedFlags[flag]) RefreshCommunicationNodes();
    // Working on a copy keeps the folder suffix and the picked address out of the cache. Otherwise
    // each call would append the folder again to the cached path.
    CommunicationEndpoint copy = m_endpoints->m_communicationNodes.at(type);
    if (type == NodeType::Home || type == NodeType::Cabs) AppendAccountFolder(copy);
    // Set before the pick: an endpoint the picker refuses is fetched afresh
    // by the next call.
    m_endpoints->m_requestedFlags[flag] = true;
    PickEndpointAddress(copy);
    endpoint = std::move(copy);
}

void HttpManagementService::GetHomeEndpoint(CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::Home, endpoint);
}

// The int32_t argument is not used; every Cabs request gets the same cached endpoint.
void HttpManagementService::GetCabsEndpoint(int32_t, CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::Cabs, endpoint);
}

void HttpManagementService::GetBrandingEndpoint(CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::Branding, endpoint);
}

void HttpManagementService::GetWebBrandingEndpoint(CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::WebBranding, endpoint);
}

void HttpManagementService::GetScreenshotsEndpoint(CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::Screenshots, endpoint);
}

void HttpManagementService::GetDeviceConfigEndpoint(CommunicationEndpoint& endpoint) {
    HandOutEndpoint(NodeType::DeviceConfig, endpoint);
}

void HttpManagementService::GetUpdatesEndpoint(CommunicationEndpoint& endpoint,
                                               std::string& maxAllowedVersion) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Holding the recursive mutex across both steps ties maxAllowedVersion to the cache state the
    // endpoint came from, even when HandOutEndpoint refreshed.
    HandOutEndpoint(NodeType::Updates, endpoint);
    maxAllowedVersion = m_endpoints->maxAllowedVersion;
}

void HttpManagementService::GetGatewayInfo(GatewayInfo& gateway) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const size_t flag = static_cast<size_t>(NodeType::Gateway);
    // This follows the same once-then-refresh rule as the endpoints, under the Gateway flag. No
    // address is picked for the gateway.
    if (m_endpoints->m_requestedFlags[flag]) RefreshCommunicationNodes();
    m_endpoints->m_requestedFlags[flag] = true;
    gateway = m_endpoints->gateway;
}

bool HttpManagementService::IsCustomBrandingEnabled() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Refreshes only when the web branding endpoint was handed out since the last refresh. This
    // method never sets a flag, so repeated calls with no GetWebBrandingEndpoint in between reuse
    // the cache.
    if (m_endpoints->m_requestedFlags[static_cast<size_t>(NodeType::WebBranding)]) {
        RefreshCommunicationNodes();
    }
    return m_endpoints->customBrandingEnabled;
}

void HttpManagementService::RequestStorage(const std::string& storageGuid,
                                           const ManagementNodeLocation& node,
                                           uint64_t attemptsLimit, std::string& reply) {
    // Takes no lock and skips EnsureAuthenticated; GetStorageEndpoint does both before calling it.
    // attemptsLimit is passed straight to SendManagementNodeGet.
    Uri uri = TokenRequestUri(node, "storage");
    uri.AddQueryParameter({"guid", storageGuid});
    reply = SendManagementNodeGet(m_httpClient, uri, node.HttpUserName, node.HttpPassword,
                                  NodeReplyKind::Ordinary, attemptsLimit);
}

void HttpManagementService::GetStorageEndpoint(const std::string& storageGuid,
                                               uint64_t attemptsLimit,
                                               CommunicationEndpoint& endpoint) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    // A caller asking for more attempts than kStorageEndpointAttemptsCap gets the cap; a smaller
    // limit is kept as given.
    const uint64_t boundedLimit = std::min(attemptsLimit, kStorageEndpointAttemptsCap);
    std::string reply;
    // Nothing is cached: every call sends a storage request and reads its reply afresh.
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        RequestStorage(storageGuid, node, boundedLimit, reply);
    });
    CommunicationEndpoint result = ReadStorageNodeEndpoint(reply);
    AppendAccountFolder(result);
    PickEndpointAddress(result);
    endpoint = std::move(result);
}

void HttpManagementService::RequestUpdatePackagesEndpointByBranding(const std::string& application,
                                                                    const std::string& brand,
                                                                    CommunicationEndpoint& endpoint) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = NodeRequestUri(node, "update_storage");
        uri.AddQueryParameter({"application", application});
        uri.AddQueryParameter({"brand", brand});
        body = GetFromNode(node, uri);
    });
    Json::Value document;
    // The whole reply must be a JSON object, because it is read as one endpoint with no member
    // name.
    if (!ParseNodeReplyJson(body, document) || !document.isObject()) {
        throw SpecificException<105>(
            "Invalid management node response on \"RequestUpdatePackagesEndpointByBranding\" request");
    }
    // No account folder is appended here, unlike for the storage, Home and Cabs endpoints.
    CommunicationEndpoint result = ReadEndpointObject(document, nullptr, "update_storage");
    PickEndpointAddress(result);
    endpoint = std::move(result);
}

std::unique_ptr<IForwardIterator<std::string>> HttpManagementService::GetAccountNodes() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    std::vector<std::string> guids;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        // Cleared on each run of the lambda, so only the guids from the last run are kept.
        guids.clear();
        std::map<std::string, std::string> values;
        ParseKeyValueLines(values, GetFromNode(node, TokenRequestUri(node, "accountnode")));
        const auto count = values.find("numberofguids");
        // A missing numberofguids gives 0, which accepts no guid at all.
        const int32_t total = count == values.end() ? 0 : StringToInt(count->second);
        // Walk the lines, not the announced count: a huge count costs nothing.
        std::map<int32_t, std::string> numbered;
        for (const auto& [name, value] : values) {
            // Keys must be "guid" followed by digits and have a non-empty value: "guid" alone,
            // "guidx" and empty values are skipped.
            if (name.rfind("guid", 0) != 0 || name.size() == 4 || value.empty()) continue;
            const std::string digits = name.substr(4);
            if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const int32_t index = StringToInt(digits);
            // The to_string check refuses padded numbers. With numberofguids=3, "guid2" counts,
            // but "guid02" and "guid4" do not.
            if (index >= 1 && index <= total && std::to_string(index) == digits) {
                numbered[index] = value;
            }
        }
        // The int-keyed map puts guid2 before guid10, an order that string keys would swap. Gaps
        // are allowed: guid1 and guid3 alone give two entries.
        for (auto& entry : numbered) guids.push_back(std::move(entry.second));
    });
    return std::make_unique<AccountNodeGuidIterator>(std::move(guids));
}

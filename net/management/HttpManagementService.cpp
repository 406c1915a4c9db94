/*
 * Builds the management service, authenticates it and forms the URIs of its requests. The
 * constructor registers the secret statistics fields with the trace masking once per process.
 * Every cache starts marked for fetching. Authentication runs "auth" over the provider's nodes
 * with fail-over. It trims the reply and keeps it as the token that TokenRequestUri appends to
 * later requests. Authenticate takes the recursive mutex itself; EnsureAuthenticated and
 * RunAuthentication take no lock of their own.
 */
#include "net/management/HttpManagementService.h"

#include "base/Exception.h"
#include "model/StatisticsFields.h"
#include "net/http/HttpTraceMasking.h"
#include "net/management/RunOnManagementNodes.h"

namespace {

std::string TrimNodeToken(const std::string& text) {
    const char* const blanks = " \t\r\n\f\v";
    // Blanks are space, tab, CR, LF, form feed and vertical tab: "  abc\n" gives "abc", and an
    // empty or all-blank text gives an empty text.
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Statistics go into query strings under their short names; those that
// carry passwords must stay out of the protocol trace.
void HideSecretStatisticsInTrace() {
    // The function-local static runs the loop once per process, however many services are built
    // and from whichever threads, since registered names stay for the life of the process.
    static const bool done = [] {
        // Numbers that are not valid fields are skipped, so only real secret fields are
        // registered.
        for (int32_t field = 0; field < 967; ++field) {
            if (IsValidStatisticsField(field) && IsSecretStatisticsField(field)) {
                AddSecretTraceParameterName(StatisticsFieldShortName(field));
            }
        }
        return true;
    }();
    (void)done;
}

}  // namespace

HttpManagementService::CommunicationNodesCache::CommunicationNodesCache() {
    m_requestedFlags.fill(true);
    // Every kind starts with its flag set and an empty entry, so the map holds all kNodeTypeCount
    // kinds from the start.
    for (int32_t type = 0; type < kNodeTypeCount; ++type) {
        m_communicationNodes[static_cast<NodeType>(type)] = CommunicationEndpoint();
    }
}

HttpManagementService::HttpManagementService(IManagementNodeProvider& nodeProvider,
                                             std::string account, std::string password,
                                             IHttpClient& httpClient,
                                             IAddressPicker& addressPicker,
                                             std::string installationId)
    : m_nodeProvider(nodeProvider),
      m_account(std::move(account)),
      m_password(std::move(password)),
      m_installationId(std::move(installationId)),
      m_httpClient(httpClient),
      m_addressPicker(addressPicker),
      m_accountConfiguration(std::make_unique<AccountConfigurationCache>()),
      m_endpoints(std::make_unique<CommunicationNodesCache>()),
      m_profile(std::make_unique<CachedReplyText>()),
      m_antiCryptoOptions(std::make_unique<CachedReplyText>()) {
    // Registering in the constructor means the trace hides secret statistics from the object's
    // first transfer on.
    HideSecretStatisticsInTrace();
}

HttpManagementService::~HttpManagementService() = default;

void HttpManagementService::Authenticate(std::string& token) {
    // The lock is held across the whole network run, so no other operation reads or replaces
    // m_token midway.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RunAuthentication();
    token = m_token;
}

void HttpManagementService::EnsureAuthenticated() {
    // A token that is already held is reused as it stands; "auth" runs only when there is none.
    if (m_token.empty()) RunAuthentication();
}

void HttpManagementService::RunAuthentication() {
    // m_token changes only after the run returns; if the run ends in an exception, the old token
    // stays.
    std::string token;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        Uri uri = NodeRequestUri(node, "auth");
        uri.AddQueryParameter({"account", m_account});
        uri.AddQueryParameter({"password", m_password});
        // Blanks around the token (a trailing line break) would end up in
        // every later query and in the account folder of the endpoints.
        token = TrimNodeToken(SendManagementNodeGet(m_httpClient, uri, node.HttpUserName,
                                                    node.HttpPassword,
                                                    NodeReplyKind::Authentication,
                                                    kManagementNodeAttemptsLimit));
        // An empty or all-blank reply counts as a broken node response, not as a token.
        if (token.empty()) {
            throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                         "Invalid management node response on \"auth\" request");
        }
    });
    m_token = token;
}

// Static because only the node is needed; TokenRequestUri adds the token on top.
Uri HttpManagementService::NodeRequestUri(const ManagementNodeLocation& node, const char* path) {
    Uri uri = node.GetUri();
    uri.AppendPath(path);
    return uri;
}

Uri HttpManagementService::TokenRequestUri(const ManagementNodeLocation& node,
                                           const char* path) const {
    Uri uri = NodeRequestUri(node, path);
    // m_token goes out as it stands, so a caller runs EnsureAuthenticated first to have one.
    uri.AddQueryParameter({"token", m_token});
    return uri;
}

std::string HttpManagementService::GetFromNode(const ManagementNodeLocation& node, const Uri& uri) {
    // Ordinary reply kind, unlike the Authentication kind that "auth" uses.
    return SendManagementNodeGet(m_httpClient, uri, node.HttpUserName, node.HttpPassword,
                                 NodeReplyKind::Ordinary, kManagementNodeAttemptsLimit);
}

/*
 * Serves account configuration, profile, anti-crypto options and certificates from management
 * nodes, sending each request through RunOnManagementNodes while the recursive mutex is held.
 * Account info, features and the client-to-cloud time difference share one cache, and a single
 * "config" request fills it. After a refresh, each of the three values is handed out once from the
 * cache. Asking for the same value again sends a full refresh, which rearms all three. Profile and
 * anti-crypto options each keep their own reply text and refresh flag, while certificates are
 * fetched on every call.
 */
#include "base/Exception.h"
#include "core/util/TimeAndQuoting.h"
#include "net/management/HttpManagementService.h"
#include "net/management/NodeReplyJson.h"
#include "net/management/RunOnManagementNodes.h"

void HttpManagementService::RefreshAccountConfiguration() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    EnsureAuthenticated();
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        // Each run of the lambda overwrites body, so only the reply from its last run is parsed
        // below.
        body = GetFromNode(node, TokenRequestUri(node, "config"));
    });
    // Without the cloud's time the difference would be minus the whole
    // local time: a reply that lacks it is refused and nothing is kept.
    const Json::Value document = ParseNodeReplyObject(body, "config");
    const Json::Value& cloudTime = document["CloudUtcTime"];
    if (!cloudTime.isUInt64()) {
        throw SpecificException<105>(std::string(kManagementServicePrefix) +
                                     "Invalid management node response on \"config\" request: "
                                     "\"CloudUtcTime\" is missing or not a number of seconds");
    }
    const int64_t now = GetCurrentUnixTime().Seconds();
    const int64_t cloudSeconds = static_cast<int64_t>(cloudTime.asUInt64());
    AccountConfigurationCache& cache = *m_accountConfiguration;
    cache.accountInfo = WriteCompactJson(document["AccountInfo"]);
    cache.features = WriteCompactJson(document["Features"]);
    // The difference is positive when the cloud clock is ahead: a cloud time of 1000 s against a
    // local time of 990 s stores 10/1.
    cache.clientToCloudTimeDifference = Fraction(cloudSeconds - now, 1);
    // Clearing all three flags lets each getter hand out the fresh value once without another
    // request, whichever getter caused the refresh.
    cache.m_accountInfoRequested = false;
    cache.m_featuresRequested = false;
    cache.m_clientToCloudTimeDifferenceRequested = false;
}

void HttpManagementService::GetAccountInfo(std::string& accountInfo) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A repeated call refreshes, and the refresh clears all three flags. So the sequence
    // GetAccountInfo, GetAccountInfo, GetFeatures sends one request, and the features come from
    // that request.
    if (m_accountConfiguration->m_accountInfoRequested) RefreshAccountConfiguration();
    m_accountConfiguration->m_accountInfoRequested = true;
    accountInfo = m_accountConfiguration->accountInfo;
}

void HttpManagementService::GetFeatures(std::string& features) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_accountConfiguration->m_featuresRequested) RefreshAccountConfiguration();
    m_accountConfiguration->m_featuresRequested = true;
    features = m_accountConfiguration->features;
}

void HttpManagementService::GetClientToCloudTimeDifference(Fraction& difference) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_accountConfiguration->m_clientToCloudTimeDifferenceRequested) {
        RefreshAccountConfiguration();
    }
    m_accountConfiguration->m_clientToCloudTimeDifferenceRequested = true;
    difference = m_accountConfiguration->clientToCloudTimeDifference;
}

void HttpManagementService::FetchCachedReplyText(CachedReplyText& cache, const char* path,
                                                 std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // If mustRefresh is false, the cached text is returned without a request.
    if (cache.mustRefresh) {
        EnsureAuthenticated();
        std::string body;
        RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
            body = GetFromNode(node, TokenRequestUri(node, path));
        });
        cache.text = std::move(body);
        cache.mustRefresh = false;
    }
    // Whichever path was taken, mustRefresh is true on return, so every later call sends a
    // request.
    cache.mustRefresh = true;
    text = cache.text;
}

void HttpManagementService::GetProfile(std::string& profile) {
    FetchCachedReplyText(*m_profile, "profile", profile);
}

void HttpManagementService::GetAntiCryptoOptions(std::string& options) {
    FetchCachedReplyText(*m_antiCryptoOptions, "anti_crypto_options", options);
}

void HttpManagementService::GetCertificates(std::string& certificates) {
    // There is no cache and no EnsureAuthenticated call here: each call asks a node through
    // NodeRequestUri rather than TokenRequestUri.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string body;
    RunOnManagementNodes(m_nodeProvider, [&](const ManagementNodeLocation& node) {
        body = GetFromNode(node, NodeRequestUri(node, "certificates"));
    });
    certificates = std::move(body);
}

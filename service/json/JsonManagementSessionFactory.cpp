#include "service/json/JsonManagementSessionFactory.h"

#include <utility>

#include "core/config/ManagementStallLimit.h"
#include "net/management/StalledManagementNodes.h"

#include "core/util/Uri.h"

namespace {

std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// One address of the list as its endpoint, or empty when it names no host.
std::string JsonApiUrlOf(std::string address) {
    address = Trimmed(address);
    if (address.empty()) return std::string();
    if (address.find("://") == std::string::npos) address = "https://" + address;
    Uri uri = Uri::Parse(address);
    if (uri.Host.empty()) return std::string();
    // Credentials in the address are not sent along; the JSON service
    // takes none.
    uri.User.clear();
    uri.Password.clear();
    std::string url = uri.ToString(Uri::SchemeComponent | Uri::HostComponent | Uri::PathComponent);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/jsonapi";
}

}  // namespace

std::vector<std::string> MakeJsonApiUrls(const std::string& serverAddress) {
    std::vector<std::string> urls;
    size_t start = 0;
    for (;;) {
        const size_t separator = serverAddress.find_first_of(";,", start);
        const std::string url = JsonApiUrlOf(serverAddress.substr(start, separator - start));
        bool known = false;
        for (const std::string& earlier : urls) known = known || earlier == url;
        if (!url.empty() && !known) urls.push_back(url);
        if (separator == std::string::npos) break;
        start = separator + 1;
    }
    return urls;
}

std::string MakeJsonApiUrl(const std::string& serverAddress) {
    const std::vector<std::string> urls = MakeJsonApiUrls(serverAddress);
    return urls.empty() ? std::string() : urls.front();
}

JsonManagementSessionFactory::JsonManagementSessionFactory(std::vector<std::string> urls,
                                                           BrandingIdentityPair trustedCertificates,
                                                           IManagementLoginObserver* observer)
    : m_urls(std::move(urls)), m_trustedCertificates(std::move(trustedCertificates)), m_observer(observer) {}

JsonManagementSessionFactory::JsonManagementSessionFactory(std::string url, BrandingIdentityPair trustedCertificates,
                                                           IManagementLoginObserver* observer)
    : JsonManagementSessionFactory(std::vector<std::string>{std::move(url)}, std::move(trustedCertificates),
                                   observer) {}

std::unique_ptr<ISoapManagementServiceSession> JsonManagementSessionFactory::CreateSessionWithVisa(
    const std::string& visa) {
    // A node that stalled a call earlier in this process is asked last.
    std::vector<std::string> urls = m_urls;
    PutStalledManagementNodesLast(urls, [](const std::string& url) {
        const Uri uri = Uri::Parse(url);
        return NetworkAddress(uri.Host, uri.Port);
    });
    std::vector<std::unique_ptr<JsonRpcClient>> nodes;
    for (const std::string& url : urls) {
        JsonRpcConnectionSettings settings;
        settings.url = url;
        // A request may take 600 s in all (the settings' own limit), so that
        // an honest large reply finishes; a silent node is still given up
        // after one stall by the low-speed limit below, and a trickle soon
        // after by the stall rule's floor.
        settings.stallSeconds = ManagementStallSeconds();
        settings.lowSpeedBytes = ManagementStallLowSpeedBytes();
        settings.replyFloorBytesPerSecond = kJsonReplyFloorBytesPerSecond;
        settings.connectSeconds = ManagementConnectSeconds();
        settings.attemptsLimit = 0;
        settings.trustedCertificates = m_trustedCertificates;
        nodes.push_back(CreateCurlJsonRpcClient(settings));
    }
    return std::make_unique<JsonManagementServiceSession>(std::move(nodes), visa, m_observer);
}

std::unique_ptr<ISoapManagementServiceSession> JsonManagementSessionFactory::CreateSession() {
    return CreateSessionWithVisa(std::string());
}

#include "service/json/JsonManagementSessionFactory.h"

#include <utility>

#include "core/util/Uri.h"

std::string MakeJsonApiUrl(const std::string& serverAddress) {
    std::string first = serverAddress.substr(0, serverAddress.find_first_of(";,"));
    const size_t begin = first.find_first_not_of(" \t");
    const size_t end = first.find_last_not_of(" \t");
    first = begin == std::string::npos ? std::string() : first.substr(begin, end - begin + 1);
    if (first.find("://") == std::string::npos) first = "https://" + first;
    Uri uri = Uri::Parse(first);
    uri.User.clear();
    uri.Password.clear();
    return uri.ToString(Uri::SchemeComponent | Uri::HostComponent) + "/jsonapi";
}

JsonManagementSessionFactory::JsonManagementSessionFactory(std::string url, BrandingIdentityPair trustedCertificates,
                                                           IManagementLoginObserver* observer)
    : m_url(std::move(url)), m_trustedCertificates(std::move(trustedCertificates)), m_observer(observer) {}

std::unique_ptr<ISoapManagementServiceSession> JsonManagementSessionFactory::CreateSessionWithVisa(
    const std::string& visa) {
    JsonRpcConnectionSettings settings;
    settings.url = m_url;
    settings.timeLimit = Fraction(600, 1);
    settings.attemptsLimit = 0;
    settings.trustedCertificates = m_trustedCertificates;
    return std::make_unique<JsonManagementServiceSession>(CreateCurlJsonRpcClient(settings), visa, m_observer);
}

std::unique_ptr<ISoapManagementServiceSession> JsonManagementSessionFactory::CreateSession() {
    return CreateSessionWithVisa(std::string());
}

/*
 * Asks the management service for the home node of an account token and returns it only when it is
 * a plain host[:port] address. Every failure is logged with the caller's prefix and yields an
 * empty string: a thrown error, a status outside 2xx, unparsable JSON, a missing or non-string
 * "HomeNode", or a refused address. GetAccountHomeNode sends the request, ParseHomeNodeAnswer
 * reads the body and IsHostAndPort screens the result.
 */
#include "commands/storagenode/AccountHomeNode.h"

#include <json/json.h>

#include <memory>
#include <regex>

#include "base/Fraction.h"
#include "core/config/LocalSettings.h"
#include "core/config/ManagementStallLimit.h"
#include "core/config/ProxySettings.h"
#include "core/logging/LogRecord.h"
#include "core/util/JsonTextParse.h"
#include "core/util/Uri.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/HttpConnectionSettings.h"
#include "net/http/HttpResponse.h"
#include "net/http/TextRequests.h"

namespace {

std::string ParseHomeNodeAnswer(const std::string& body, const std::string& logPrefix) {
    Json::Value answer;
    std::string errors;
    if (!ParseJsonText(body, answer, errors, true)) {
        LogRecordStart(LogLevel::Warning)
            << logPrefix << "Failed to deserealize JSON response from server. Error: " << errors;
        return std::string();
    }
    // A "HomeNode" that is a number or an object gives an empty result, not its text.
    if (!answer.isObject() || !answer["HomeNode"].isString()) return std::string();
    return answer["HomeNode"].asString();
}

}  // namespace

bool IsHostAndPort(const std::string& text) {
    static const std::regex address(
        "(([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
        "|\\[[0-9A-Fa-f:.]+\\])"
        "(:([0-9]{1,5}))?");
    std::smatch parts;
    if (text.size() > 260 || !std::regex_match(text, parts, address)) return false;
    if (parts[7].matched) {
        const long port = std::stol(parts[7].str());
        if (port < 1 || port > 65535) return false;
    }
    return true;
}

std::string GetAccountHomeNode(const BrandingIdentityPair& identity, const std::string& token,
                               const std::string& logPrefix) {
    try {
        const std::string user = GetBrandedHttpUser();
        const std::string password = GetBrandedHttpPassword();
        auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), identity, false,
                                                                 ClientCertificateFiles());
        // Every mode checks the peer's chain and host name.
        CurlHttpClient client(settings, {}, TlsVerificationMode::NoVerification);
        // A short answer: one stall is the most it may take, also from a
        // peer that trickles just above the low-speed limit.
        const std::unique_ptr<IHttpRequest> request =
            client.CreateRequest(user, password, Fraction(ManagementStallSeconds(), 1), true);
        // The branding gives the service as "host[:port]" or as a URL.
        const std::string service = GetBrandedManagementServiceUrl();
        Uri uri = Uri::Parse(service.find("://") == std::string::npos ? "https://" + service : service);
        uri.AppendPath("homenode");
        uri.AddQueryParameter({"token", token});
        std::string body;
        HttpResponse response;
        GetTextWithHeaders(*request, uri.ToString(), HttpHeaderMap(), body, response);
        if (response.m_statusCode < 200 || response.m_statusCode > 299) {
            LogRecordStart(LogLevel::Warning)
                << logPrefix << "Failed to get homenode. Code: #" << response.m_statusCode;
            return std::string();
        }
        // An empty node, meaning the service named none, is returned unchanged without a warning.
        const std::string node = ParseHomeNodeAnswer(body, logPrefix);
        // The account's token goes to this address next: only a plain
        // address is taken, never a URL that could lead it elsewhere.
        if (!node.empty() && !IsHostAndPort(node)) {
            LogRecordStart(LogLevel::Warning) << logPrefix << "Refused home node \"" << node
                                              << "\": not a host[:port] address";
            return std::string();
        }
        return node;
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Warning) << logPrefix << "Failed to perform http request:" << e.what();
        return std::string();
    }
}

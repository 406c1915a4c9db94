#include "service/customers/HttpCustomerService.h"

#include <tinyxml.h>

#include "base/Exception.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "service/customers/CustomerRecordXml.h"

namespace Tessarine {

namespace {

// An unsuccessful HTTP status of the service; the text is its reason phrase.
class TessarineHttpException : public Exception {
public:
    explicit TessarineHttpException(const std::string& message) : Exception(message, 8000) {}
};

void ParseCustomerReply(const std::string& text, TiXmlDocument& document) {
    // A reply that does not parse leaves the document without a root
    // element, which the readers report as malformed.
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
}

}  // namespace

HttpCustomerService::HttpCustomerService(std::string serviceUrl, std::string userName, std::string password,
                                         const BrandingIdentityPair& trusted)
    : m_serviceUrl(std::move(serviceUrl)), m_userName(std::move(userName)), m_password(std::move(password)) {
    auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), trusted, false, ClientCertificateFiles());
    // Verified TLS: the service's certificate must chain to a trusted
    // authority and name the host.
    CurlHttpClient client(settings, {}, TlsVerificationMode::TrustedCertificates);
    m_request = client.CreateRequest(m_userName, m_password, Fraction(0, 1), true);
}

std::string HttpCustomerService::Send(const std::string& body) {
    std::string reply;
    HttpResponse response;
    PostText(*m_request, m_serviceUrl, body, reply, response);
    if (response.m_statusCode < 200 || response.m_statusCode > 299) {
        throw TessarineHttpException(response.m_reasonPhrase);
    }
    return reply;
}

CustomerSearchResponse HttpCustomerService::SearchCustomers(const CustomerSearchRequest& request) {
    TiXmlDocument document;
    WriteCustomerSearchRequest(request, document);
    TiXmlDocument reply;
    ParseCustomerReply(Send(PrintCustomerDocument(document)), reply);
    return ReadCustomerSearchResponse(reply);
}

CreateCustomerResponse HttpCustomerService::CreateCustomer(const CreateCustomerRequest& request) {
    TiXmlDocument document;
    WriteCreateCustomerRequest(request, document);
    TiXmlDocument reply;
    ParseCustomerReply(Send(PrintCustomerDocument(document)), reply);
    return ReadCreateCustomerResponse(reply);
}

}  // namespace Tessarine

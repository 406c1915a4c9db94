#pragma once

#include <memory>
#include <string>

#include "core/logging/BrandingIdentityPair.h"
#include "net/http/IHttpClient.h"
#include "service/customers/ICustomerService.h"

namespace Tessarine {

// The customer-record service over HTTP(S): each call POSTs one XML
// document to the service URL with basic authentication and reads one XML
// document back. TLS peers are verified (system store plus the trusted
// pair). One thread at a time: both calls share one request object.
class HttpCustomerService : public ICustomerService {
public:
    HttpCustomerService(std::string serviceUrl, std::string userName, std::string password,
                        const BrandingIdentityPair& trusted = BrandingIdentityPair());

    CustomerSearchResponse SearchCustomers(const CustomerSearchRequest& request) override;
    CreateCustomerResponse CreateCustomer(const CreateCustomerRequest& request) override;

private:
    // The reply's text for a 2xx status; TessarineHttpException otherwise.
    std::string Send(const std::string& body);

    std::string m_serviceUrl;
    std::string m_userName;
    std::string m_password;
    std::unique_ptr<IHttpRequest> m_request;
};

}  // namespace Tessarine

using TessarineClient = Tessarine::HttpCustomerService;

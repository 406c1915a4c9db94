#pragma once

#include "service/customers/CustomerRecords.h"

namespace Tessarine {

// Searches and creates customer records. A well-formed reply comes back
// whatever its code: the caller reads code and message. Transfer failures,
// unsuccessful HTTP statuses (8000) and malformed replies (8001) throw.
class ICustomerService {
public:
    virtual ~ICustomerService() = default;
    virtual CustomerSearchResponse SearchCustomers(const CustomerSearchRequest& request) = 0;
    virtual CreateCustomerResponse CreateCustomer(const CreateCustomerRequest& request) = 0;
};

}  // namespace Tessarine

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"

// The records the outside customer-record service exchanges. Required texts
// must be set before sending; integers below 0 and absent optional members
// are not sent. Members marked "reply" are filled only by the service.
namespace Tessarine {

struct Customer {
    struct Contact {
        int32_t contactTypeId = -1;  // 1 billing, 200112 renewals, 200122 support
        OptionalNonEmptyString firstName;
        OptionalNonEmptyString lastName;
        OptionalNonEmptyString email;
        OptionalValue<std::string> alternateEmail;
        OptionalNonEmptyString address1;
        OptionalValue<std::string> address2;
        OptionalValue<std::string> address3;
        OptionalNonEmptyString city;
        OptionalNonEmptyString country;
        OptionalValue<std::string> state;
        OptionalNonEmptyString zipCode;
        OptionalValue<std::string> telephone;
        OptionalValue<std::string> fax;
        OptionalValue<std::string> username;
        OptionalValue<std::string> password;  // sent only, never read back
        // reply
        int32_t contactId = -1;
        std::string contactTypeCode;
        int32_t customerId = -1;
        std::string countryIso2;
        int32_t createdBy = -1;
        std::string createdOn;
        std::string lastLoginOn;
        std::string lastModifiedOn;
        int32_t failedLoginCount = -1;
    };

    OptionalNonEmptyString company;
    OptionalValue<std::string> culture;
    int32_t customerTypeId = -1;  // 100 end user, 200 reseller, 300 distributor
    OptionalValue<bool> enabled = false;
    OptionalValue<int32_t> accountManagerId = -1;
    OptionalValue<std::string> clientUniqueId;
    OptionalValue<std::string> notes;
    // reply
    int32_t customerId = -1;
    std::string customerTypeName;
    int32_t flags = 0;
    int32_t createdBy = -1;
    std::string createdOn;
    std::string lastModifiedOn;
    int32_t primaryContactId = -1;
    std::vector<Contact> contacts;
};

struct CreateCustomerOptions {
    bool searchSimilar = false;
    bool autoGenerateCredentials = true;
};

struct CreateCustomerRequest {
    std::vector<Customer> customers;
    OptionalValue<CreateCustomerOptions> options;
};

struct CustomerSearchPaging {
    int32_t pageNo = 1;
    int32_t pageSize = 50;
};

struct CustomerSearchOptions {
    bool matchExact = false;
    bool matchSimilar = false;
};

struct CustomerSearchRequest {
    OptionalValue<int32_t> customerId;
    OptionalValue<std::string> username;
    OptionalValue<std::string> firstName;
    OptionalValue<std::string> lastName;
    OptionalValue<std::string> clientUniqueId;
    OptionalValue<std::string> company;
    OptionalValue<std::string> email;
    OptionalValue<std::string> country;
    OptionalValue<std::string> lastModifiedOn;
    OptionalValue<bool> filterByStaffId;
    OptionalValue<CustomerSearchPaging> paging;
    OptionalValue<CustomerSearchOptions> options;
};

// The service's own account of a call: code -1 and an empty message when
// the reply had no "result".
struct Response {
    int32_t code = -1;
    std::string message;
};

struct CreateCustomerResponse : Response {
    int32_t customerId = -1;
    std::vector<Customer> similarCustomers;
};

struct CustomerSearchResponse : Response {
    std::vector<Customer> items;
};

}  // namespace Tessarine

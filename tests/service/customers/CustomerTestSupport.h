/*
 * Shared fixtures for the customer-record tests: one fully populated search request, one create
 * request, and a reader for the expected XML files under tests/data/customers. The XML mapping
 * tests and the HTTP tests compare against the same files, so changing a field here means updating
 * search-command.xml or create-command.xml to match.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "base/Exception.h"
#include "service/customers/CustomerRecords.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextFile.h"

// The requests the two customer-record commands send.
inline Tessarine::CustomerSearchRequest CustomerCommandSearch() {
    Tessarine::CustomerSearchRequest request;
    request.firstName = std::string("Ada");
    request.lastName = std::string("Byron");
    // The ampersand in the company makes the printed search exercise escaping.
    request.company = std::string("Acme & Sons");
    request.email = std::string("ada@acme.test");
    request.paging = Tessarine::CustomerSearchPaging{2, 10};
    request.options = Tessarine::CustomerSearchOptions{false, false};
    return request;
}

// Builds exactly one customer with exactly one contact; tests index customers[0] and contacts[0]
// relying on that.
inline Tessarine::CreateCustomerRequest CustomerCommandCreate() {
    Tessarine::Customer::Contact contact;
    contact.contactTypeId = 1;
    contact.firstName = "Ada";
    contact.lastName = "Byron";
    contact.email = "ada@acme.test";
    contact.address1 = "1 Main Street";
    contact.city = "London";
    contact.country = "United Kingdom";
    contact.zipCode = "N1";
    contact.telephone = std::string("+44 20 0000");
    contact.username = std::string("ada");
    // The angle brackets exercise escaping, and HttpCustomerServiceTest searches error texts for
    // this exact password to check that it never appears there.
    contact.password = std::string("p<w>");
    Tessarine::Customer customer;
    customer.company = "Acme Ltd";
    customer.culture = std::string("en-GB");
    customer.customerTypeId = 100;
    customer.enabled = true;
    customer.contacts.push_back(contact);
    Tessarine::CreateCustomerRequest request;
    request.customers.push_back(customer);
    request.options = Tessarine::CreateCustomerOptions{true, false};
    return request;
}

inline std::string CustomerTestData(const std::string& name) {
    // QUINDLE_SOURCE_DIR comes from the build, so the files are found in the source tree whatever
    // the working directory is.
    return testsupport::ReadTextFile(std::string(QUINDLE_SOURCE_DIR) + "/tests/data/customers/" + name);
}

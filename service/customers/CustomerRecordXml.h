#pragma once

#include <string>

#include "service/customers/CustomerRecords.h"

class TiXmlDocument;

// The XML forms of the customer-record messages, built and read with
// TinyXML. Writers throw the required text's error for an unset member;
// readers throw Exception 8001 for a reply of the wrong shape.
namespace Tessarine {

void WriteCustomerSearchRequest(const CustomerSearchRequest& request, TiXmlDocument& document);
void WriteCreateCustomerRequest(const CreateCustomerRequest& request, TiXmlDocument& document);
// Two-space indentation, "\n" line breaks, no XML declaration.
std::string PrintCustomerDocument(const TiXmlDocument& document);

CustomerSearchResponse ReadCustomerSearchResponse(const TiXmlDocument& document);
CreateCustomerResponse ReadCreateCustomerResponse(const TiXmlDocument& document);

}  // namespace Tessarine

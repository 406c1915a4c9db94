#pragma once

#include <ostream>

#include "service/customers/CustomerRecords.h"

namespace Tessarine {

// The indented layout in which both customer-record commands print a
// customer and its contacts. A member that must be set and is not fails
// the printing after the lines before it.
void PrintCustomer(std::ostream& out, const Customer& customer);

}  // namespace Tessarine

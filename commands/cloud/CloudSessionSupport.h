#pragma once

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"
#include "service/soap/ISoapManagementServiceSession.h"

// What every cloud command reads of its session and its records.
namespace CloudSessionSupport {

// The logged-in partner: the first number of the session's visa (0 for a
// visa without one).
int32_t CurrentPartnerId(ISoapManagementServiceSession& session);

// An optional name as the listings print it.
std::string PrintableName(const NameText& name);

}  // namespace CloudSessionSupport

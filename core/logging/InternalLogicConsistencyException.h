#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// A broken internal rule. Constructing one writes its text as a log record
// at level Error, whether or not a caller later catches it.
class InternalLogicConsistencyException : public Exception {
public:
    InternalLogicConsistencyException(const std::string& message, int32_t code);
};

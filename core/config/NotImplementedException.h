#pragma once

#include <string>

#include "app/base/Exception.h"

// Thrown by interface operations that an implementation does not offer;
// the text names the operation. Constructing one logs it.
class NotImplementedException : public Exception {
public:
    explicit NotImplementedException(const std::string& operation);
};

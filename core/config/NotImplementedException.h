#pragma once

#include <string>

#include "base/Exception.h"
#include "base/MessageStream.h"

// Thrown by interface operations that an implementation does not offer;
// the text names the operation ("Class::Method not implemented."), the
// empty text gives the standard text of code 1200. Constructing one logs it.
class NotImplementedException : public Exception {
public:
    explicit NotImplementedException(const std::string& operation);
};

[[noreturn]] void ThrowNotImplemented(MessageStream stream);

#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// An access-denied failure on a file, with its path.
class AccessDeniedException : public Exception {
public:
    AccessDeniedException(const std::string& description, std::string path, std::string secondText)
        : Exception(description, 101), m_path(std::move(path)), m_secondText(std::move(secondText)) {}
    const std::string& Path() const { return m_path; }
    const std::string& SecondText() const { return m_secondText; }

private:
    std::string m_path;
    std::string m_secondText;
};

// A whole reply that is refused as it is, whatever node or connection it
// would come from: its shape, its size or its HTTP head is one the program
// does not read. The service may have carried out the request it answers.
class ReplyRefusedException : public Exception {
public:
    ReplyRefusedException(const std::string& message, int32_t code) : Exception(message, code) {}
};

// The failure of a call that changes something, once its request may have
// reached the service: the scope (the call's name), ": ", what ended it,
// and that it may have been carried out, so it is not sent again.
inline std::string ChangeMayHaveBeenMadeText(const std::string& scope, const std::string& failure) {
    return scope + ": " + failure + "; the request may have been carried out, so it is not sent again.";
}

namespace Http {

// An HTTP reply whose status is not a success.
class HttpException : public Exception {
public:
    HttpException(const std::string& message, int32_t status)
        : Exception(message, 219), m_status(status) {}
    int32_t Status() const { return m_status; }

private:
    int32_t m_status;
};

}  // namespace Http

namespace Security::AuthenticationHelper {

// A reply whose error carries the application code 405.
class FraudVisaException : public Exception {
public:
    explicit FraudVisaException(const std::string& message) : Exception(message, 405) {}
};

}  // namespace Security::AuthenticationHelper

#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace testsupport {

// Runs `call` and returns the text of the Failure it throws, or `none` when
// it returns. Anything else it throws passes on.
template <typename Failure = std::exception, typename Call>
std::string ErrorText(Call&& call, const std::string& none = "") {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return none;
}

// The same as "code text", for failures with a Code().
template <typename Failure, typename Call>
std::string ErrorCodeText(Call&& call, const std::string& none = "") {
    try {
        call();
    } catch (const Failure& failure) {
        return std::to_string(failure.Code()) + " " + failure.what();
    }
    return none;
}

// The code and text of the Failure `call` throws; {0, ""} when it returns.
template <typename Failure, typename Call>
std::pair<int32_t, std::string> ErrorCodeAndText(Call&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return {failure.Code(), failure.what()};
    }
    return {0, ""};
}

}  // namespace testsupport

#include "commands/cloud/CloudConverters.h"

#include <charconv>

#include "cli/ArgumentValueError.h"
#include "cli/UnscrambledArgument.h"

namespace CloudConverters {

namespace {

template <typename T>
void ConvertWholeNumber(const std::string& name, const std::string& value, T& target) {
    T number{};
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end) {
        CommandLine::ArgumentValueError failure(name, value);
        failure.Throw();
    }
    target = number;
}

}  // namespace

void ConvertInt32(const std::string& name, const std::string& value, int32_t& target) {
    ConvertWholeNumber(name, value, target);
}

void ConvertUInt32(const std::string& name, const std::string& value, uint32_t& target) {
    ConvertWholeNumber(name, value, target);
}

void ConvertUInt64(const std::string& name, const std::string& value, uint64_t& target) {
    ConvertWholeNumber(name, value, target);
}

void ConvertOptionalText(const std::string&, const std::string& value,
                         OptionalValue<std::string>& target) {
    target = value;
}

void ConvertUnscrambledOptionalText(const std::string& name, const std::string& value,
                                    OptionalValue<std::string>& target) {
    target = CommandLine::UnscrambledArgument(name, value);
}

}  // namespace CloudConverters

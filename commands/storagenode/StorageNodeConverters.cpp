#include "commands/storagenode/StorageNodeConverters.h"

#include <boost/lexical_cast.hpp>

#include "cli/ArgumentValueError.h"
#include "cli/UnscrambledArgument.h"

namespace StorageNodeConverters {

namespace {

template <typename T>
T LexicalNumber(const std::string& name, const std::string& value) {
    try {
        return boost::lexical_cast<T>(value);
    } catch (const boost::bad_lexical_cast&) {
        CommandLine::ArgumentValueError error(name, value);
        error.Throw();
    }
}

}  // namespace

void ConvertInt32(const std::string& name, const std::string& value, int32_t& target) {
    target = LexicalNumber<int32_t>(name, value);
}

void ConvertOptionalInt64(const std::string& name, const std::string& value,
                          OptionalValue<int64_t>& target) {
    target = LexicalNumber<int64_t>(name, value);
}

void ConvertOptionalText(const std::string&, const std::string& value,
                         OptionalValue<std::string>& target) {
    target = value;
}

void ConvertUnscrambledText(const std::string& name, const std::string& value,
                            std::string& target) {
    target = CommandLine::UnscrambledArgument(name, value);
}

void ConvertUnscrambledOptionalText(const std::string& name, const std::string& value,
                                    OptionalValue<std::string>& target) {
    target = CommandLine::UnscrambledArgument(name, value);
}

}  // namespace StorageNodeConverters

#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"

// Value converters of the cloud command arguments. Numbers are the whole
// text in decimal; a value that does not convert is refused with
// CommandLine::InvalidArgumentValueException naming the argument and value.
namespace CloudConverters {

void ConvertInt32(const std::string& name, const std::string& value, int32_t& target);
void ConvertUInt32(const std::string& name, const std::string& value, uint32_t& target);
void ConvertUInt64(const std::string& name, const std::string& value, uint64_t& target);

// The text as given, marked as given also when it is empty.
void ConvertOptionalText(const std::string& name, const std::string& value,
                         OptionalValue<std::string>& target);

// Secrets may be given plain or in their scrambled form; a scrambled value
// is stored plain, any other text as given.
void ConvertUnscrambledOptionalText(const std::string& name, const std::string& value,
                                    OptionalValue<std::string>& target);

}  // namespace CloudConverters

#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"

// Value converters of the storage-node command arguments. A value that does
// not convert is refused with CommandLine::InvalidArgumentValueException
// naming the argument and the value.
namespace StorageNodeConverters {

// A decimal signed 32-bit number, the whole text.
void ConvertInt32(const std::string& name, const std::string& value, int32_t& target);

// A decimal signed 64-bit number, the whole text; marks the member present.
void ConvertOptionalInt64(const std::string& name, const std::string& value,
                          OptionalValue<int64_t>& target);

// The text as given, marked as given also when it is empty.
void ConvertOptionalText(const std::string& name, const std::string& value,
                         OptionalValue<std::string>& target);

// Secrets may be given plain or in their scrambled form; a scrambled value
// is stored plain, any other text as given.
void ConvertUnscrambledText(const std::string& name, const std::string& value,
                            std::string& target);
void ConvertUnscrambledOptionalText(const std::string& name, const std::string& value,
                                    OptionalValue<std::string>& target);

}  // namespace StorageNodeConverters

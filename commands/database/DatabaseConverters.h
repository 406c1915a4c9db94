#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Value converters of the cloud-database command arguments. A value that
// does not convert is refused with CommandLine::InvalidArgumentValueException
// naming the argument and the value.
namespace DatabaseConverters {

// A decimal signed 32-bit number, the whole text.
void ConvertInt32(const std::string& name, const std::string& value, int32_t& target);

// A UTC date, year-month-day ("-", "/" or "." between), as seconds since
// 1970-01-01 00:00:00 UTC. The date reader's message becomes the reason.
void ConvertMigrationDate(const std::string& name, const std::string& value, int64_t& target);

// For repeatable arguments: every occurrence is appended in command-line order.
void AppendText(const std::string& name, const std::string& value,
                std::vector<std::string>& target);

}  // namespace DatabaseConverters

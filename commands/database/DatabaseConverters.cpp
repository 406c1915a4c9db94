#include "commands/database/DatabaseConverters.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <charconv>
#include <exception>

#include "cli/ArgumentValueError.h"

namespace DatabaseConverters {

void ConvertInt32(const std::string& name, const std::string& value, int32_t& target) {
    int32_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end) {
        CommandLine::ArgumentValueError failure(name, value);
        failure.Throw();
    }
    target = number;
}

void ConvertMigrationDate(const std::string& name, const std::string& value, int64_t& target) {
    using namespace boost::posix_time;
    try {
        const ptime time = time_from_string(value + " 00:00:00");
        if (time.is_special()) {
            throw std::out_of_range("Invalid date");
        }
        target = (time - ptime(boost::gregorian::date(1970, 1, 1))).total_seconds();
    } catch (const std::exception& e) {
        CommandLine::ArgumentValueError failure(name, value);
        failure.Reason() << e.what();
        failure.Throw();
    }
}

void AppendText(const std::string&, const std::string& value, std::vector<std::string>& target) {
    target.push_back(value);
}

}  // namespace DatabaseConverters

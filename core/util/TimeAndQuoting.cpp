#include "core/util/TimeAndQuoting.h"

#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/thread/thread.hpp>
#include <chrono>
#include <ctime>

bool SleepFor(int64_t milliseconds) {
    boost::this_thread::sleep(boost::posix_time::milliseconds(milliseconds < 0 ? 0 : milliseconds));
    return true;
}

UnixTime GetCurrentUnixTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UnixTime::FromSeconds(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::ostream& WriteTimestamp(std::ostream& stream, UnixTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time.Seconds());
    std::tm calendar{};
    char buffer[80] = {};
    if (gmtime_r(&seconds, &calendar) != nullptr) {
        std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &calendar);
    }
    return stream << buffer;
}

std::string QuoteText(const std::string& text, bool mask) {
    return '"' + (mask ? std::string(text.size(), '*') : text) + '"';
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string result;
    for (const std::string& argument : arguments) {
        if (!result.empty()) result += ' ';
        if (!argument.empty() && argument.find(' ') == std::string::npos) {
            result += argument;
        } else {
            result += '"' + argument + '"';
        }
    }
    return result;
}

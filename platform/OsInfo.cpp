#include "platform/OsInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>

namespace platform {

namespace {

// Values may be quoted with double or single quotes.
std::string Unquote(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

OsInfo ReadOsInfo(const std::string& osReleasePath) {
    OsInfo info;
    utsname names{};
    if (uname(&names) == 0) {
        info.kernelRelease = names.release;
        info.machine = names.machine;
    }
    std::map<std::string, std::string> values;
    std::ifstream file(osReleasePath);
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos || line.empty() || line[0] == '#') continue;
        values[line.substr(0, equals)] = Unquote(line.substr(equals + 1));
    }
    if (!values["PRETTY_NAME"].empty()) {
        info.prettyName = values["PRETTY_NAME"];
    } else if (!values["NAME"].empty()) {
        info.prettyName = values["NAME"] + (values["VERSION"].empty() ? "" : " " + values["VERSION"]);
    } else {
        info.prettyName = "Linux";
    }
    return info;
}

}  // namespace platform

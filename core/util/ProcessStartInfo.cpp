#include "core/util/ProcessStartInfo.h"

ProcessCredentials SplitProcessCredentials(const std::string& credentials) {
    ProcessCredentials parts;
    const size_t colon = credentials.find(':');
    parts.fullUser = credentials.substr(0, colon);
    if (colon != std::string::npos) {
        parts.password = credentials.substr(colon + 1);
    }
    size_t separator = parts.fullUser.find('\\');
    if (separator == std::string::npos) {
        separator = parts.fullUser.find('/');
    }
    if (separator == std::string::npos) {
        parts.userName = parts.fullUser;
    } else {
        parts.domain = parts.fullUser.substr(0, separator);
        parts.userName = parts.fullUser.substr(separator + 1);
    }
    return parts;
}

#include "core/logging/NetworkShares.h"

#include <arpa/inet.h>

#include <filesystem>
#include <system_error>

#include "base/Exception.h"
#include "core/logging/LogRecord.h"

void ConnectNetworkShare(const std::string& sharePath, const std::string& user,
                         const std::string& password) {
    std::string message = "Failed to connect to share '" + sharePath + "'";
    if (!user.empty()) {
        message += " as '" + user + "'";
    }
    if (!user.empty() || !password.empty()) {
        LogRecordStart(LogLevel::Warning) << message << ": credentials are not supported";
        throw Exception(message + ": connecting with credentials is not supported; mount the "
                                  "share before running the program.",
                        101);
    }
    std::error_code error;
    const bool reachable = std::filesystem::is_directory(sharePath, error);
    if (!reachable) {
        const std::string reason = error ? error.message() : "the share is not a mounted folder";
        LogRecordStart(LogLevel::Warning) << message << ": " << reason;
        throw Exception(message + ": " + reason, 101);
    }
}

void DisconnectNetworkShare(const std::string&) {
    // Mounted shares stay mounted: the program did not mount them.
}

std::string GetNetworkShareRoot(const std::string& path) {
    const std::filesystem::path value(path);
    std::filesystem::path root;
    int elements = 0;
    for (const auto& element : value) {
        if (element.empty()) continue;
        root /= element;
        if (++elements == 3) {
            return root.string();
        }
    }
    throw Exception("\"" + path + "\" is not a valid network share path.", 105);
}

bool IsNetworkUnreachableError(int code) {
    switch (code) {
    case 21:
    case 53:
    case 59:
    case 64:
    case 67:
    case 1326: return true;
    default: return false;
    }
}

bool IsIpAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET6, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET, text.c_str(), buffer) == 1;
}

bool IsPrivateIPv4Address(const std::string& text) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
        return false;
    }
    const uint32_t value = ntohl(address.s_addr);
    const struct {
        uint32_t network;
        uint32_t mask;
    } privateNetworks[] = {
        {0x0A000000, 0xFF000000},
        {0xAC100000, 0xFFF00000},
        {0xC0A80000, 0xFFFF0000},
    };
    for (const auto& range : privateNetworks) {
        if ((value & range.mask) == range.network) return true;
    }
    return false;
}

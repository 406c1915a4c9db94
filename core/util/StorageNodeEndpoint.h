#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Fraction.h"
#include "core/logging/UnixTime.h"
#include "core/util/Uri.h"

// How to reach one storage node. The address's flag holds its verified state.
struct StorageNodeEndpoint {
    StorageNodeEndpoint() = default;
    StorageNodeEndpoint(std::string family, std::string host, std::string port, std::string path,
                        std::string user, std::string password, std::string guid, bool isLegacy,
                        bool isOperable, std::string role, std::string modeMessage,
                        int32_t optionBits);

    // Every member but the option bits.
    bool operator==(const StorageNodeEndpoint& other) const;
    bool IsReserve() const { return Role == "Reserve"; }

    std::string Family;
    NetworkAddress Address;
    std::string Path;
    std::string User;
    std::string Password;
    std::string Guid;
    bool IsLegacy = false;
    bool IsOperable = true;
    std::string Role;
    std::string ModeMessage;
    std::string AddressList;
    std::string CertificatePin;
    int32_t OptionBits = 0;
};

// Reads the key=value lines a management node returns for a storage node.
StorageNodeEndpoint ReadStorageNodeEndpoint(const std::string& text);
// True only for "1".
bool ParseFlag(const std::string& text);
// Addresses separated by ";" or ","; a run of separators is one cut.
std::vector<NetworkAddress> ParseAddressList(const std::string& text);

// Lets a call through at most once per interval for each key.
class CallRateLimiter {
public:
    using Clock = std::function<UnixTime()>;

    explicit CallRateLimiter(const Fraction& interval);
    CallRateLimiter(const Fraction& interval, Clock clock);

    bool TryCall(const std::string& key);

private:
    std::map<std::string, UnixTime> m_lastCalls;
    Fraction m_interval;
    Clock m_clock;
};

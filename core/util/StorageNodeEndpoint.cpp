#include "core/util/StorageNodeEndpoint.h"

#include "core/logging/AssertionHook.h"
#include "core/util/SmallTextParsers.h"
#include "core/util/TimeAndQuoting.h"

StorageNodeEndpoint::StorageNodeEndpoint(std::string family, std::string host, std::string port,
                                         std::string path, std::string user, std::string password,
                                         std::string guid, bool isLegacy, bool isOperable,
                                         std::string role, std::string modeMessage,
                                         int32_t optionBits)
    : Family(std::move(family)),
      Address(std::move(host), std::move(port)),
      Path(std::move(path)),
      User(std::move(user)),
      Password(std::move(password)),
      Guid(std::move(guid)),
      IsLegacy(isLegacy),
      IsOperable(isOperable),
      Role(std::move(role)),
      ModeMessage(std::move(modeMessage)),
      OptionBits(optionBits) {}

bool StorageNodeEndpoint::operator==(const StorageNodeEndpoint& other) const {
    return Family == other.Family && Address == other.Address && Path == other.Path &&
           User == other.User && Password == other.Password && Guid == other.Guid &&
           IsLegacy == other.IsLegacy && IsOperable == other.IsOperable && Role == other.Role &&
           ModeMessage == other.ModeMessage && AddressList == other.AddressList &&
           CertificatePin == other.CertificatePin;
}

bool ParseFlag(const std::string& text) { return text == "1"; }

StorageNodeEndpoint ReadStorageNodeEndpoint(const std::string& text) {
    std::map<std::string, std::string> values;
    ParseKeyValueLines(values, text);
    auto value = [&](const char* key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };

    StorageNodeEndpoint endpoint;
    endpoint.Family = value("Family");
    const std::string host = value("Host");
    if (values.count("Port") != 0) {
        endpoint.Address.Host = host;
        endpoint.Address.Port = value("Port");
    } else {
        SplitHostPort(host, endpoint.Address.Host, endpoint.Address.Port);
    }
    endpoint.Address.Picked = ParseFlag(value("IsVerified"));
    endpoint.Path = value("Path");
    endpoint.User = value("User");
    endpoint.Password = value("Password");
    endpoint.Guid = value("Guid");
    endpoint.IsLegacy = ParseFlag(value("IsLegacy"));
    endpoint.IsOperable = ParseFlag(value("IsOperable"));
    endpoint.Role = value("Role");
    endpoint.ModeMessage = value("ModeMessage");
    endpoint.CertificatePin = value("CertificatePin");
    endpoint.OptionBits = endpoint.CertificatePin.empty() ? 0 : 4;
    endpoint.AddressList = values.count("AddressList") != 0 ? value("AddressList") : host;
    return endpoint;
}

std::vector<NetworkAddress> ParseAddressList(const std::string& text) {
    std::vector<std::string> items;
    std::string current;
    bool lastWasSeparator = false;
    for (char c : text) {
        const bool separator = c == ';' || c == ',';
        if (separator) {
            if (!lastWasSeparator) {
                items.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
        lastWasSeparator = separator;
    }
    items.push_back(current);

    std::vector<NetworkAddress> addresses;
    addresses.reserve(items.size());
    for (const std::string& item : items) {
        addresses.push_back(NetworkAddress::Parse(item));
    }
    return addresses;
}

CallRateLimiter::CallRateLimiter(const Fraction& interval)
    : CallRateLimiter(interval, [] { return GetCurrentUnixTime(); }) {}

CallRateLimiter::CallRateLimiter(const Fraction& interval, Clock clock)
    : m_interval(interval), m_clock(std::move(clock)) {}

bool CallRateLimiter::TryCall(const std::string& key) {
    const UnixTime now = m_clock();
    const auto it = m_lastCalls.find(key);
    if (it == m_lastCalls.end()) {
        m_lastCalls.emplace(key, now);
        return true;
    }
    const UnixTime lastCallTime = it->second;
    QUINDLE_ASSERT(now >= lastCallTime);
    if (now > lastCallTime + m_interval) {
        it->second = now;
        return true;
    }
    return false;
}

#pragma once

#include <cstdint>
#include <string>

#include "core/config/Settings.h"

enum class ProxyType : int32_t { None = 0, HTTP = 1, SOCKS4 = 2, SOCKS5 = 3 };

// The default record (type None) means no proxy. The password is plain.
struct ProxySettings {
    ProxyType m_type = ProxyType::None;
    std::string m_userName;
    std::string m_password;
    std::string m_address;
    int32_t m_port = 0;
};

// Passed to the management-service sessions; no caller sets its members.
struct SessionOptions {
    std::string m_text1;
    int32_t m_number = 0;
    std::string m_text2;
    std::string m_text3;
};

// "None", "HTTP", "SOCKS4", "SOCKS5" (exact); false for any other text.
bool ParseProxyTypeName(const std::string& text, ProxyType& type);
const char* GetProxyTypeName(ProxyType type);

// "ProxyType" by name, or the deprecated integer form (value + 1); None
// when unspecified or out of range.
ProxyType ReadProxyType(const Settings& settings);
// Nothing but the default record unless "UseProxy" is not 0; user name and
// password only with "UseProxyAuthorization".
ProxySettings ReadProxySettings(const Settings& settings);

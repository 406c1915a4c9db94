#include "core/config/ProxySettings.h"

#include "core/logging/LogRecord.h"

namespace {

const char* const kProxyTypeNames[] = {"None", "HTTP", "SOCKS4", "SOCKS5"};

}  // namespace

bool ParseProxyTypeName(const std::string& text, ProxyType& type) {
    for (int32_t i = 0; i < 4; ++i) {
        if (text == kProxyTypeNames[i]) {
            type = static_cast<ProxyType>(i);
            return true;
        }
    }
    return false;
}

const char* GetProxyTypeName(ProxyType type) {
    const int32_t index = static_cast<int32_t>(type);
    return index >= 0 && index < 4 ? kProxyTypeNames[index] : "None";
}

ProxyType ReadProxyType(const Settings& settings) {
    const Settings::Entry entry = settings.GetEntry("ProxyType");
    if (entry.IsUnspecified()) {
        return ProxyType::None;
    }
    ProxyType type = ProxyType::None;
    if (ParseProxyTypeName(entry.GetString(""), type)) {
        return type;
    }
    const int64_t value = static_cast<int64_t>(entry.GetInt(0)) + 1;
    LogRecordStart(LogLevel::Debug) << "Use of integer value for setting '" << "ProxyType"
                                    << "' is deprecated - use explicit proxy type name instead";
    if (value < 0 || value > 3) {
        return ProxyType::None;
    }
    return static_cast<ProxyType>(value);
}

ProxySettings ReadProxySettings(const Settings& settings) {
    ProxySettings proxy;
    if (settings.GetEntry("UseProxy").GetInt(0) == 0) {
        return proxy;
    }
    proxy.m_type = ReadProxyType(settings);
    proxy.m_address = settings.GetEntry("ProxyAddress").GetString("");
    proxy.m_port = settings.GetEntry("ProxyPort").GetInt(0);
    if (settings.GetEntry("UseProxyAuthorization").GetInt(0) != 0) {
        proxy.m_password = settings.GetEntry("ProxyPassword").GetString("");
        proxy.m_userName = settings.GetEntry("ProxyUsername").GetString("");
    }
    return proxy;
}

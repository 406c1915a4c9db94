#pragma once

#include <memory>
#include <set>
#include <string>

#include "net/http/CurlEasyHandle.h"
#include "net/http/HttpConnectionSettings.h"
#include "net/http/TlsVerificationMode.h"

// The TLS context of each new connection: the settings' trusted pair joins
// the system store; in the pinning mode the peer's own key must also be
// one of the pins.
class TlsContextSetup : public ITlsContextSetup {
public:
    TlsContextSetup(std::shared_ptr<HttpConnectionSettings> settings, TlsVerificationMode mode,
                    std::set<std::string> pinnedPublicKeys)
        : m_settings(std::move(settings)),
          m_mode(mode),
          m_pinnedPublicKeys(std::move(pinnedPublicKeys)) {}

    int operator()(ssl_ctx_st* context) override;

private:
    std::shared_ptr<HttpConnectionSettings> m_settings;
    TlsVerificationMode m_mode;
    std::set<std::string> m_pinnedPublicKeys;
};

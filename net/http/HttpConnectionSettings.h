#pragma once

#include <cstdint>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"

// The files of a TLS client certificate; the fourth text is carried for
// the owners and not read by the client.
struct ClientCertificateFiles {
    std::string m_privateKeyFile;
    std::string m_caBundleFile;
    std::string m_certificateFile;
    std::string m_extra;
};

// The settings of one HTTP endpoint. The owner shares them with its client
// and every request object, which read them afresh at every transfer, so a
// change applies to the next transfer. Not locked: owners change them
// between transfers.
struct HttpConnectionSettings {
    HttpConnectionSettings(ProxySettings proxy, BrandingIdentityPair trustedCertificates,
                           bool followRedirects, ClientCertificateFiles clientCertificate)
        : m_proxy(std::move(proxy)),
          m_trustedCertificates(std::move(trustedCertificates)),
          m_followRedirects(followRedirects),
          m_clientCertificate(std::move(clientCertificate)) {}

    // KiB per second: -1 no limit, 0 the minimum of 4096 bytes per second.
    int64_t m_uploadSpeedLimit = -1;
    int64_t m_downloadSpeedLimit = -1;
    ProxySettings m_proxy;
    int32_t m_extraSetting1 = 120;
    int32_t m_extraSetting2 = 7200;
    // 1 asks for TLS 1 (raised to 1.2, the least we speak); 2 and 3 (SSL 2
    // and 3) are refused; any other value leaves the choice to the library.
    int32_t m_sslVersion = 0;
    // Added to the system's trust store in every TLS mode.
    BrandingIdentityPair m_trustedCertificates;
    bool m_followRedirects;
    ClientCertificateFiles m_clientCertificate;
    // Seconds without a single byte moving after which a transfer that has
    // no overall time limit counts as a lost connection; 0 or less: never.
    int64_t m_stallTimeout = 300;
};

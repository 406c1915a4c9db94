#pragma once

#include <cstdint>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "core/util/InflationLimit.h"

// The files of a TLS client certificate; the fourth text is carried for
// the owners and not read by the client.
struct ClientCertificateFiles {
    std::string m_privateKeyFile;
    std::string m_caBundleFile;
    std::string m_certificateFile;
    std::string m_extra;
};

// The low-speed limit's defaults: at least 300 KiB in every 300 s, 1 KiB a
// second on average.
inline constexpr int64_t kDefaultStallSeconds = 300;
inline constexpr int64_t kDefaultLowSpeedBytes = 300 * 1024;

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
    // The low-speed limit of every transfer: fewer than m_lowSpeedBytes
    // moving in m_stallTimeout seconds (on average) ends it as a lost
    // connection, so that neither a silent peer nor one that trickles a
    // few bytes a second holds a transfer for ever. An interval of 0 or
    // less: no limit.
    int64_t m_stallTimeout = kDefaultStallSeconds;
    int64_t m_lowSpeedBytes = kDefaultLowSpeedBytes;
    // The TCP connect and the TLS handshake together.
    int64_t m_connectTimeout = 10;
    // A body the library decodes (gzip) may grow to at most this many
    // times its size on the wire once it is past m_inflationFloorBytes; a
    // ratio of 0 or less: no limit.
    int64_t m_maxInflationRatio = InflationLimit().maxRatio;
    int64_t m_inflationFloorBytes = InflationLimit().floorBytes;
};

#pragma once

#include <cstdint>

// How a client checks its TLS peers. Every mode verifies the chain (system
// store plus the settings' trusted pair) and the host name; the modes add
// client certificates and pinned keys on top.
enum class TlsVerificationMode : int32_t {
    NoVerification = 0,
    TrustedCertificates = 1,
    ClientCertificate = 2,
    TrustedCertificatesAndClientCertificate = 3,
    PinnedPublicKeys = 4,
};

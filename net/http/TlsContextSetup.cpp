#include "net/http/TlsContextSetup.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "core/logging/PublicKeyPinning.h"
#include "core/logging/TlsTrust.h"

namespace {

// The pin check of PinningVerifyCallback, which lets a pinned key stand in
// for a missing trust anchor. The HTTP library reads the verification
// result after the handshake, so an accepted leaf clears the error the
// missing anchor left; every other error has already failed the handshake.
int TlsContextSetupPinningCallback(int verdict, X509_STORE_CTX* store) {
    const int accepted = PinningVerifyCallback(verdict, store);
    if (accepted == 0) NotePeerCertificateRefusal();
    if (accepted == 1 && X509_STORE_CTX_get_error_depth(store) == 0) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
    }
    return accepted;
}

}  // namespace

int TlsContextSetup::operator()(ssl_ctx_st* context) {
    const bool ownCaFile = (m_mode == TlsVerificationMode::ClientCertificate ||
                            m_mode == TlsVerificationMode::TrustedCertificatesAndClientCertificate) &&
                           !m_settings->m_clientCertificate.m_caBundleFile.empty();
    if (ownCaFile) {
        AddBrandingCertificates(context, m_settings->m_trustedCertificates);
    } else {
        TrustBrandingCertificates(context, m_settings->m_trustedCertificates);
    }
    if (m_mode == TlsVerificationMode::PinnedPublicKeys) {
        PinPeerPublicKeys(m_pinnedPublicKeys, context);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &TlsContextSetupPinningCallback);
    }
    return 0;
}

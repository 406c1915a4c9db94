#include "core/logging/TlsTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

X509Pointer ParsePemCertificate(const std::string& pemCertificate) {
    X509Pointer cert(nullptr, &X509_free);
    if (pemCertificate.empty()) {
        return cert;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> stream(BIO_new(BIO_s_mem()), &BIO_free);
    if (!stream) {
        QUINDLE_ASSERT(!"BIO_new failed");
        return cert;
    }
    const int written = BIO_write(stream.get(), pemCertificate.data(),
                                  static_cast<int>(pemCertificate.size()));
    QUINDLE_ASSERT(written == static_cast<int>(pemCertificate.length()));
    cert.reset(PEM_read_bio_X509(stream.get(), nullptr, nullptr, nullptr));
    QUINDLE_ASSERT(cert != nullptr);
    // A text that is not PEM leaves an error behind; it is not the next
    // caller's error.
    ERR_clear_error();
    return cert;
}

std::string OneLineSubjectName(X509* certificate) {
    char name[256] = {};
    X509_NAME_oneline(X509_get_subject_name(certificate), name, sizeof name - 1);
    return name;
}

namespace {
thread_local bool tlsTrustPeerRefused = false;
}  // namespace

void ResetPeerCertificateRefusal() { tlsTrustPeerRefused = false; }
void NotePeerCertificateRefusal() { tlsTrustPeerRefused = true; }
bool PeerCertificateRefused() { return tlsTrustPeerRefused; }

int LoggingVerifyCallback(int verdict, X509_STORE_CTX* store) {
    if (verdict == 0) NotePeerCertificateRefusal();
    X509* certificate = store != nullptr ? X509_STORE_CTX_get_current_cert(store) : nullptr;
    if (certificate != nullptr) {
        LogRecordStart(LogLevel::Debug) << "Verifying CN='" << OneLineSubjectName(certificate)
                                        << "'. Verify result: " << (verdict ? "ok" : "failed");
    }
    return verdict;
}

void TrustBrandingCertificates(SSL_CTX* context, const BrandingIdentityPair& pair) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    // Verification always rests on the system's trust store as well.
    SSL_CTX_set_default_verify_paths(context);
    for (const std::string* text : {&pair.first, &pair.second}) {
        X509Pointer certificate = ParsePemCertificate(*text);
        if (certificate) {
            // A certificate that is already in the store is no failure.
            X509_STORE_add_cert(store, certificate.get());
            ERR_clear_error();
        }
    }
    SSL_CTX_set_verify_depth(context, 2);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &LoggingVerifyCallback);
}

bool SetExpectedPeerHost(SSL* connection, const std::string& host) {
    X509_VERIFY_PARAM* parameters = SSL_get0_param(connection);
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An IP address is matched against the certificate's addresses, not its names.
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) == 1) {
        return true;
    }
    ERR_clear_error();
    return X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) == 1;
}

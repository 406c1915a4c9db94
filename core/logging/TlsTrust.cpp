#include "core/logging/TlsTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <map>
#include <mutex>
#include <utility>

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

namespace {

void AddPairCertificates(X509_STORE* store, const BrandingIdentityPair& pair) {
    for (const std::string* text : {&pair.first, &pair.second}) {
        X509Pointer certificate = ParsePemCertificate(*text);
        if (certificate) X509_STORE_add_cert(store, certificate.get());
    }
    // A certificate that is already in the store is no failure.
    ERR_clear_error();
}

// The system's trust store holds well over a hundred authorities: parsing
// it costs milliseconds, and it was parsed again for every connection. Each
// distinct store (system store plus a pair's certificates) is built once a
// process and shared by the contexts that trust it; OpenSSL counts its
// users and guards its look-ups. A built store is never changed.
X509_STORE* SharedTrustStore(const BrandingIdentityPair& pair) {
    static std::mutex mutex;
    // Kept for the life of the process: contexts may outlive any owner.
    static auto* stores = new std::map<std::pair<std::string, std::string>, X509_STORE*>();
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(pair.first, pair.second);
    const auto found = stores->find(key);
    if (found != stores->end()) return found->second;
    X509_STORE* store = X509_STORE_new();
    QUINDLE_ASSERT(store != nullptr);
    if (store == nullptr) return nullptr;
    // Verification always rests on the system's trust store as well.
    X509_STORE_set_default_paths(store);
    AddPairCertificates(store, pair);
    stores->emplace(key, store);
    return store;
}

}  // namespace

void TrustBrandingCertificates(SSL_CTX* context, const BrandingIdentityPair& pair) {
    X509_STORE* store = SharedTrustStore(pair);
    if (store != nullptr) SSL_CTX_set1_cert_store(context, store);
    RequirePeerVerification(context);
}

void AddBrandingCertificates(SSL_CTX* context, const BrandingIdentityPair& pair) {
    SSL_CTX_set_default_verify_paths(context);
    AddPairCertificates(SSL_CTX_get_cert_store(context), pair);
    RequirePeerVerification(context);
}

void RequirePeerVerification(SSL_CTX* context) {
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

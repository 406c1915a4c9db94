#include "core/logging/PublicKeyPinning.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <exception>
#include <memory>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/TlsTrust.h"
#include "core/util/Scrambler.h"

namespace {

constexpr int kPinSetSlot = 0;

// A pin is stored scrambled or plain; plain PEM comes back as it is. This
// runs inside OpenSSL's verification, so nothing may be thrown out of it.
std::string UnscramblePin(const std::string& pin) {
    try {
        return UnscrambleValue(pin, nullptr);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << "Unable to read pinned public key: " << failure.what();
    } catch (...) {
        LogRecordStart(LogLevel::Error) << "Unable to read pinned public key.";
    }
    return std::string();
}

// Errors that only say the chain does not end at a certificate of the
// trust store. A matching pin stands in for that trust; every other error
// (time, host name, signature, purpose) stays fatal.
bool IsMissingTrustAnchor(int error) {
    switch (error) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_UNTRUSTED:
            return true;
        default:
            return false;
    }
}

bool LeafKeyIsPinned(X509* certificate, const PinnedPublicKeys& pins) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(X509_get_pubkey(certificate),
                                                            &EVP_PKEY_free);
    if (!key) {
        ERR_clear_error();
        return false;
    }
    for (const std::string& pin : pins) {
        if (PublicKeyMatches(key.get(), pin)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool PublicKeyMatches(EVP_PKEY* publicKey, const std::string& pin) {
    const std::string pem = UnscramblePin(pin);
    if (publicKey == nullptr || pem.empty()) {
        return false;
    }
    ERR_clear_error();
    std::unique_ptr<BIO, decltype(&BIO_free)> stream(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!stream) {
        ERR_clear_error();
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pinKey(
        PEM_read_bio_PUBKEY(stream.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    const bool matches = pinKey != nullptr && EVP_PKEY_eq(publicKey, pinKey.get()) == 1;
    ERR_clear_error();
    return matches;
}

int PinningVerifyCallback(int verdict, X509_STORE_CTX* store) {
    if (store == nullptr) {
        return 0;
    }
    auto* connection = static_cast<SSL*>(
        X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    SSL_CTX* context = connection != nullptr ? SSL_get_SSL_CTX(connection) : nullptr;
    const auto* pins = context != nullptr
                           ? static_cast<const PinnedPublicKeys*>(
                                 SSL_CTX_get_ex_data(context, kPinSetSlot))
                           : nullptr;
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    if (connection == nullptr || context == nullptr || pins == nullptr || certificate == nullptr) {
        return 0;
    }
    const int error = X509_STORE_CTX_get_error(store);
    if (!verdict && !IsMissingTrustAnchor(error)) {
        LogRecordStart(LogLevel::Debug)
            << "Verifying CN='" << OneLineSubjectName(certificate)
            << "'. Verify result: failed (" << X509_verify_cert_error_string(error) << ")";
        return 0;
    }
    if (X509_STORE_CTX_get_error_depth(store) > 0) {
        return 1;  // the peer's own certificate decides
    }
    const bool pinned = LeafKeyIsPinned(certificate, *pins);
    LogRecordStart(LogLevel::Debug) << "Verifying CN='" << OneLineSubjectName(certificate)
                                    << "'. Verify result: "
                                    << (pinned ? "ok" : "failed (public key is not pinned)");
    return pinned ? 1 : 0;
}

void PinPeerPublicKeys(const PinnedPublicKeys& pins, SSL_CTX* context) {
    SSL_CTX_set_verify_depth(context, 5);
    SSL_CTX_set_ex_data(context, kPinSetSlot, const_cast<PinnedPublicKeys*>(&pins));
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &PinningVerifyCallback);
}

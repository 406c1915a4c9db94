#include "commands/storagenode/PemCertificates.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

struct PemBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct PemX509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// PEM reading passes over blocks of other kinds, so the blocks are
// counted apart: a trust list must not carry a private key along.
bool CountCertificateBlocks(const std::string& text, int& blocks) {
    static const std::string kBegin = "-----BEGIN ";
    static const std::string kCertificate = "-----BEGIN CERTIFICATE-----";
    blocks = 0;
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        if (text.compare(at, kCertificate.size(), kCertificate) != 0) return false;
        ++blocks;
    }
    return true;
}

}  // namespace

bool IsPemCertificateText(const std::string& text, std::string& reason) {
    if (text.empty()) {
        reason = "the file is empty";
        return false;
    }
    std::unique_ptr<BIO, PemBioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) {
        reason = "out of memory";
        return false;
    }
    int count = 0;
    ERR_clear_error();
    for (;;) {
        std::unique_ptr<X509, PemX509Free> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!certificate) break;
        ++count;
    }
    ERR_clear_error();
    if (count == 0) {
        reason = "no PEM X.509 certificate found";
        return false;
    }
    int blocks = 0;
    if (!CountCertificateBlocks(text, blocks)) {
        reason = "the file holds PEM blocks other than certificates";
        return false;
    }
    if (blocks != count) {
        reason = "a PEM certificate block cannot be read";
        return false;
    }
    return true;
}

/*
 * Test helpers that build throwaway EC keys and X.509 certificates in memory with the OpenSSL API,
 * turn them into PEM text, run an openssl s_server child on a free loopback port serving a given
 * certificate, and perform one client handshake against it. A test makes keys with NewKey and
 * certificates with NewCertificate (or a CA and server pair with NewServerPki), hands them to
 * LoopbackTlsServer, then configures a context from NewClientContext and calls Handshake with the
 * host name to check. Only the server writes files, into its own temporary folder.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/TlsTrust.h"
#include "core/util/PosixProcessManager.h"
#include "tests/core/util/PortStartSupport.h"
#include "tests/core/util/ProcessTestSupport.h"

// Keys and certificates made at test time with the OpenSSL API.
using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Each call makes a fresh P-256 key pair, freed by the pointer's deleter.
inline KeyPointer NewKey() { return KeyPointer(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

struct CertificateOrder {
    std::string commonName = "localhost";
    std::string altNames = "DNS:localhost,IP:127.0.0.1";  // empty: none
    bool isAuthority = false;
    // Offsets in seconds from now; by default valid from an hour ago to a day ahead, and a
    // negative notAfterSeconds yields an already expired certificate.
    long notBeforeSeconds = -3600;
    long notAfterSeconds = 86400;
};

// Signs with the issuer's key and name; self-signed when no issuer is given.
inline X509Pointer NewCertificate(const CertificateOrder& order, EVP_PKEY* key,
                                  X509* issuer = nullptr, EVP_PKEY* issuerKey = nullptr) {
    // Shared by all calls and bumped before use, so each certificate made in the process gets its
    // own serial, starting at 2.
    static long serial = 1;
    X509Pointer certificate(X509_new(), &X509_free);
    // Version value 2 is X.509 v3, the version that carries the extensions added below.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), ++serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), order.notBeforeSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), order.notAfterSeconds);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("DE"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quindle Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(order.commonName.c_str()),
                               -1, -1, 0);
    // A self-signed certificate names itself as issuer; an issued one copies the issuer's subject
    // so a verifier can link it to its authority.
    X509_set_issuer_name(certificate.get(),
                         issuer != nullptr ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Tells extension parsing which certificate is the issuer and which the subject; without an
    // issuer the certificate plays both roles.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate.get(), certificate.get(),
                   nullptr, nullptr, 0);
    const auto add = [&](int nid, const std::string& value) {
        // Each extension is built from OpenSSL config text, added as a copy, and the built one
        // freed.
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    };
    // Both extensions are critical: a leaf may only sign data, an authority only certificates and
    // revocation lists.
    add(NID_basic_constraints, order.isAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add(NID_key_usage, order.isAuthority ? "critical,keyCertSign,cRLSign"
                                        : "critical,digitalSignature");
    // Empty altNames, as the CA in NewServerPki uses, leaves out subject alternative names
    // entirely.
    if (!order.altNames.empty()) {
        add(NID_subject_alt_name, order.altNames);
    }
    // Signing comes last so it covers everything set above; an issued certificate is signed with
    // the issuer's key, not its own.
    X509_sign(certificate.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256());
    return certificate;
}

inline std::string CertificatePem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> stream(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(stream.get(), certificate);
    char* data = nullptr;
    // BIO_get_mem_data returns a pointer into the BIO's buffer and its length; the string copies
    // the text before the BIO is freed.
    const long length = BIO_get_mem_data(stream.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

inline std::string PublicKeyPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> stream(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(stream.get(), key);
    char* data = nullptr;
    const long length = BIO_get_mem_data(stream.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

inline std::string PrivateKeyPem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> stream(BIO_new(BIO_s_mem()), &BIO_free);
    // Written unencrypted, without cipher or password, so s_server can read it without a prompt.
    PEM_write_bio_PrivateKey(stream.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(stream.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

// A test CA and a server key and certificate that it signed (for 127.0.0.1
// unless told otherwise).
struct ServerPki {
    std::string caPem;
    // The server's private key, then its certificate.
    std::string serverPem;
};

// Only the common name changes; the default alt names still cover localhost and 127.0.0.1.
inline CertificateOrder LoopbackServerOrder() {
    CertificateOrder order;
    order.commonName = "127.0.0.1";
    return order;
}

inline ServerPki NewServerPki(const std::string& caName = "Quindle Test CA",
                              const CertificateOrder& serverOrder = LoopbackServerOrder()) {
    KeyPointer caKey = NewKey();
    CertificateOrder caOrder;
    caOrder.commonName = caName;
    // The CA carries no alt names and is self-signed with its own key.
    caOrder.altNames = "";
    caOrder.isAuthority = true;
    X509Pointer ca = NewCertificate(caOrder, caKey.get());
    KeyPointer serverKey = NewKey();
    X509Pointer server = NewCertificate(serverOrder, serverKey.get(), ca.get(), caKey.get());
    return {CertificatePem(ca.get()), PrivateKeyPem(serverKey.get()) + CertificatePem(server.get())};
}

// "openssl s_server" on a loopback port with the given certificate and key.
class LoopbackTlsServer {
public:
    // Returns once the server listens, on a fresh port when another
    // program took the one picked first.
    LoopbackTlsServer(X509* certificate, EVP_PKEY* key) {
        // Both files live in m_folder, declared first among the members, so they exist for as long
        // as the server process.
        WriteTestFile(m_folder.File("server.pem"), CertificatePem(certificate));
        WriteTestFile(m_folder.File("server.key"), PrivateKeyPem(key));
        // The lambda gets one candidate port per attempt; front() is the single port of the
        // attempt that ended up serving.
        m_port = portstart::StartOnFreshPorts(1, [&](const std::vector<int>& ports) {
            ProcessStartInfo request;
            request.arguments = {"openssl", "s_server", "-quiet", "-accept",
                                 "127.0.0.1:" + std::to_string(ports[0]), "-cert",
                                 m_folder.File("server.pem"), "-key", m_folder.File("server.key")};
            // Output and error share server.out so the start check sees every line the server
            // wrote.
            request.redirectionMask = ProcessStreamFlag::Output | ProcessStreamFlag::Error;
            request.redirectionFiles[ProcessStreamFlag::Output] = m_folder.File("server.out");
            request.redirectionFiles[ProcessStreamFlag::Error] = m_folder.File("server.out");
            // Created before the process starts, so only lines from this attempt are considered.
            const portstart::LogsFromNow logs({m_folder.File("server.out")});
            m_process = ProcessManager().StartProcess(request);
            // Success is the child listening on the port; the child exiting ends the wait early as
            // a failure.
            const portstart::Attempt attempt = portstart::AwaitStart(
                [&] { return portstart::ListensOnLoopbackPort(m_process->GetProcessId(), ports[0]); },
                [&] { return !m_process->IsRunning(); }, logs);
            // A failed attempt is killed and reaped here, so a retry on another port never leaves
            // an earlier server running.
            if (attempt.outcome != portstart::Attempt::Outcome::Serving) Stop();
            return attempt;
        }).front();
    }
    ~LoopbackTlsServer() { Stop(); }
    int Port() const { return m_port; }

private:
    void Stop() {
        // Reached from the destructor and from failed attempts; the null check makes a repeated
        // call do nothing.
        if (m_process == nullptr) return;
        m_process->Kill();
        // Waiting reaps the killed child before its files in m_folder are removed.
        m_process->WaitForExit();
        m_process.reset();
    }

    testsupport::TempFolder m_folder;
    int m_port = 0;
    std::shared_ptr<IProcess> m_process;
};

// Connects to the loopback port (waiting up to 60 s for the server to
// listen) and runs one TLS handshake; true when it succeeds.
inline bool Handshake(SSL_CTX* context, int port, const std::string& host) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int socketDescriptor = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // A new socket every attempt, since the one from a failed connect is closed rather than
        // reused; refused connections are retried every 20 ms until the deadline.
        socketDescriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
            0) {
            break;
        }
        ::close(socketDescriptor);
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SSL* connection = SSL_new(context);
    // The host goes both to SetExpectedPeerHost and out as the SNI name.
    SetExpectedPeerHost(connection, host);
    SSL_set_tlsext_host_name(connection, host.c_str());
    SSL_set_fd(connection, socketDescriptor);
    // A clean shutdown is only attempted after a completed handshake.
    const bool succeeded = SSL_connect(connection) == 1;
    if (succeeded) {
        SSL_shutdown(connection);
    }
    // SSL_set_fd does not take ownership of the descriptor, so it is closed separately after the
    // SSL object is freed.
    SSL_free(connection);
    ::close(socketDescriptor);
    // Clears what a failed handshake left in the thread's error queue, which later checks of
    // ERR_peek_error would otherwise see.
    ERR_clear_error();
    return succeeded;
}

using ContextPointer = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

inline ContextPointer NewClientContext() {
    // A plain client context with nothing trusted yet; each test adds trust or pins before calling
    // Handshake.
    return ContextPointer(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
}

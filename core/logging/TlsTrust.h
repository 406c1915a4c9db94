#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "core/logging/BrandingIdentityPair.h"

using X509Pointer = std::unique_ptr<X509, decltype(&X509_free)>;

// One certificate from PEM text; none for an empty text, and none (with the
// assertion hook told) for a text that holds no certificate.
X509Pointer ParsePemCertificate(const std::string& pemCertificate);

// Trust set-up of a TLS client context that verifies its peer: the system's
// trust store plus the pair's certificates, depth 2, peer verification
// required, each verdict logged at Debug level. The host name is the
// connection's to check (SetExpectedPeerHost, or the HTTP library's own check).
void TrustBrandingCertificates(SSL_CTX* context, const BrandingIdentityPair& pair);

// The same trust added to what the context's store holds already (a CA
// file of the caller's own), read anew for this context.
void AddBrandingCertificates(SSL_CTX* context, const BrandingIdentityPair& pair);

// Depth 2, peer verification required, each verdict logged.
void RequirePeerVerification(SSL_CTX* context);

// Makes the handshake of this connection fail unless the peer's
// certificate is issued for the host (a DNS name, or an IP address).
// False when the name cannot be set.
bool SetExpectedPeerHost(SSL* connection, const std::string& host);

// The verification callback of TrustBrandingCertificates: logs
// "Verifying CN='<subject>'. Verify result: ok|failed" and keeps the
// library's verdict.
int LoggingVerifyCallback(int verdict, X509_STORE_CTX* store);

// Whether a peer certificate was refused on this thread since the last
// reset. The HTTP library reports some refused handshakes as plain connect
// errors; this tells them apart, since a refused certificate never gets
// better by trying again. Handshakes run on the thread that started the
// transfer, so the mark is per thread.
void ResetPeerCertificateRefusal();
void NotePeerCertificateRefusal();
bool PeerCertificateRefused();

// The certificate's subject in OpenSSL's one-line form (at most 255 characters).
std::string OneLineSubjectName(X509* certificate);

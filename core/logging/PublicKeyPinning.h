#pragma once

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <set>
#include <string>

// Public keys a peer must present, each a public key in PEM form, stored
// scrambled or plain. The owner keeps the set alive for every handshake of
// the context it is pinned to.
using PinnedPublicKeys = std::set<std::string>;

// Pins the context's peers to the keys: the peer's own certificate must
// carry one of them. This comes on top of verification: a pinned key may
// stand in for an unknown or self-signed issuer, but an expired or not yet
// valid certificate, a wrong host name or a bad signature still fails.
// Depth 5; the context keeps a pointer to the set (application data 0).
// The trust store stays as the caller set it (TrustBrandingCertificates).
void PinPeerPublicKeys(const PinnedPublicKeys& pins, SSL_CTX* context);

// Whether the pin (scrambled or plain PEM) holds this public key. An error
// that an earlier OpenSSL call left in the thread's queue has no bearing.
bool PublicKeyMatches(EVP_PKEY* publicKey, const std::string& pin);

// The verification callback of PinPeerPublicKeys.
int PinningVerifyCallback(int verdict, X509_STORE_CTX* store);

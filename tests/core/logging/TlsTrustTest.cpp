/*
 * Tests certificate trust and public-key pinning for TLS clients with real handshakes against an
 * openssl s_server started per test on a loopback port, together with parsing of PEM certificates
 * and keys and the one-time OpenSSL locking setup under concurrent callers. Each handshake uses a
 * fresh client context configured only by the function under test, so a success shows that
 * function alone let the peer through. AssertionRecorder catches the failed checks that bad input
 * reports, and LogCapture the verification lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/OpenSslLocking.h"
#include "core/logging/PublicKeyPinning.h"
#include "core/logging/TlsTrust.h"
#include "core/util/Scrambler.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/model/LogCapture.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// A test authority, a server certificate it issued for "localhost", and a
// self-signed certificate with its own key.
struct Certificates {
    // Members are built in declaration order, so the authority exists before the server
    // certificate it signs.
    KeyPointer authorityKey = NewKey();
    X509Pointer authority = NewCertificate(
        {"Quindle Test Authority", "", true, -3600, 86400}, authorityKey.get());
    KeyPointer serverKey = NewKey();
    X509Pointer server = NewCertificate({}, serverKey.get(), authority.get(), authorityKey.get());
    KeyPointer selfSignedKey = NewKey();
    // Same default order as the server, for localhost, but signed by its own key, so no authority
    // vouches for it.
    X509Pointer selfSigned = NewCertificate({}, selfSignedKey.get());
};

TEST(TlsTrust, ParsePemCertificateTellsTheHookAboutBadText) {
    testsupport::AssertionRecorder assertions;
    Certificates certificates;
    // Empty text yields no certificate and reports nothing; only text that looks like PEM but
    // fails to parse trips the check.
    EXPECT_EQ(ParsePemCertificate(""), nullptr);
    EXPECT_TRUE(assertions.Expressions().empty());
    X509Pointer parsed = ParsePemCertificate(CertificatePem(certificates.server.get()));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(X509_cmp(parsed.get(), certificates.server.get()), 0);
    EXPECT_EQ(ParsePemCertificate("-----BEGIN CERTIFICATE-----\nnot base64\n"), nullptr);
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"cert != nullptr"});
    EXPECT_EQ(ERR_peek_error(), 0u);  // no error left for the next caller
}

TEST(TlsTrust, VerifiesChainAndHostAgainstTheTrustedPair) {
    Certificates certificates;
    LoopbackTlsServer server(certificates.server.get(), certificates.serverKey.get());
    const std::string authorityPem = CertificatePem(certificates.authority.get());

    {
        // The authority in the second place, garbage in the first: one
        // report, and the second still counts.
        testsupport::AssertionRecorder assertions;
        LogCapture capture;
        ContextPointer context = NewClientContext();
        // Entries are parsed one by one: the bad first entry reports once and is skipped, and the
        // authority in the second is still trusted.
        TrustBrandingCertificates(context.get(), {"not a certificate", authorityPem});
        EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"cert != nullptr"});
        EXPECT_TRUE(Handshake(context.get(), server.Port(), "localhost"));
        EXPECT_TRUE(Handshake(context.get(), server.Port(), "127.0.0.1"));
        EXPECT_FALSE(Handshake(context.get(), server.Port(), "other.example"));

        std::vector<std::string> texts;
        // Only the message text, the second part of each record, is compared.
        for (const auto& record : capture.Records()) {
            texts.push_back(record.second);
        }
        // The whole one-line subject, not only the common name.
        EXPECT_THAT(texts, Contains("Verifying CN='/C=DE/O=Quindle Test/CN=localhost'. "
                                    "Verify result: ok"));
        EXPECT_THAT(texts, Contains("Verifying CN='/C=DE/O=Quindle Test/CN=localhost'. "
                                    "Verify result: failed"));
    }
    {
        // An empty pair adds nothing: the test authority is unknown.
        testsupport::AssertionRecorder assertions;
        ContextPointer context = NewClientContext();
        // With nothing trusted the chain cannot verify, and the failed handshake shows that
        // verification is in force after this call even when it adds nothing.
        TrustBrandingCertificates(context.get(), {});
        EXPECT_TRUE(assertions.Expressions().empty());
        EXPECT_FALSE(Handshake(context.get(), server.Port(), "localhost"));
    }
}

TEST(PublicKeyPinning, PinnedSelfSignedPeerIsAcceptedOnlyWithItsKey) {
    Certificates certificates;
    LoopbackTlsServer server(certificates.selfSigned.get(), certificates.selfSignedKey.get());
    // The first pin is a different key; success with this set shows that one matching pin among
    // several is enough.
    const PinnedPublicKeys matching = {PublicKeyPem(certificates.serverKey.get()),
                                       PublicKeyPem(certificates.selfSignedKey.get())};
    // The only usable pin here names a different key, so the peer's key matches none.
    const PinnedPublicKeys other = {PublicKeyPem(certificates.serverKey.get()), "not a key"};
    const PinnedPublicKeys empty;
    struct Case {
        const PinnedPublicKeys* pins;
        std::string host;
        bool succeeds;
    };
    const Case cases[] = {
        {&matching, "localhost", true},
        {&matching, "other.example", false},  // the host still counts
        {&other, "localhost", false},
        {&empty, "localhost", false},
    };
    for (const Case& c : cases) {
        ContextPointer context = NewClientContext();
        // Nothing is added to the trust store: for the self-signed peer the pin alone has to stand
        // in for a chain.
        PinPeerPublicKeys(*c.pins, context.get());
        EXPECT_EQ(Handshake(context.get(), server.Port(), c.host), c.succeeds)
            << c.pins->size() << " pins, host " << c.host;
    }
}

TEST(PublicKeyPinning, WrongPinFailsEvenWithATrustedChain) {
    Certificates certificates;
    LoopbackTlsServer server(certificates.server.get(), certificates.serverKey.get());
    for (const bool pinServerKey : {true, false}) {
        const PinnedPublicKeys pins = {
            PublicKeyPem(pinServerKey ? certificates.serverKey.get()
                                      : certificates.selfSignedKey.get())};
        ContextPointer context = NewClientContext();
        // The chain to the authority verifies in both rounds, so the outcome depends on the pin
        // alone.
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context.get()), certificates.authority.get());
        PinPeerPublicKeys(pins, context.get());
        EXPECT_EQ(Handshake(context.get(), server.Port(), "localhost"), pinServerKey);
    }
}

TEST(PublicKeyPinning, ExpiredCertificateFailsDespiteItsPin) {
    KeyPointer key = NewKey();
    CertificateOrder expired;
    // The validity window started two days ago and ended a day ago.
    expired.notBeforeSeconds = -2 * 86400;
    expired.notAfterSeconds = -86400;
    X509Pointer certificate = NewCertificate(expired, key.get());
    LoopbackTlsServer server(certificate.get(), key.get());
    const PinnedPublicKeys pins = {PublicKeyPem(key.get())};
    ContextPointer context = NewClientContext();
    PinPeerPublicKeys(pins, context.get());
    // A matching pin does not override the validity period.
    EXPECT_FALSE(Handshake(context.get(), server.Port(), "localhost"));
}

TEST(PublicKeyPinning, PublicKeyMatchesOnlyItsOwnKey) {
    Certificates certificates;
    EVP_PKEY* key = certificates.serverKey.get();
    const std::string pem = PublicKeyPem(key);
    EXPECT_TRUE(PublicKeyMatches(key, pem));
    EXPECT_FALSE(PublicKeyMatches(key, PublicKeyPem(certificates.selfSignedKey.get())));
    EXPECT_FALSE(PublicKeyMatches(key, ""));
    EXPECT_FALSE(PublicKeyMatches(key, "not a key"));
    // A certificate PEM holds the same key but is not public-key PEM, so it does not match.
    EXPECT_FALSE(PublicKeyMatches(key, CertificatePem(certificates.server.get())));
    EXPECT_FALSE(PublicKeyMatches(nullptr, pem));

    // An error an earlier call left in the queue does not spoil a right pin.
    EXPECT_FALSE(PublicKeyMatches(key, "-----BEGIN PUBLIC KEY-----\nbroken\n"));
    // Plants an unrelated error in the queue so the next call shows it ignores the error and
    // leaves the queue empty.
    ERR_raise_data(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE, "left over");
    ASSERT_NE(ERR_peek_error(), 0u);
    EXPECT_TRUE(PublicKeyMatches(key, pem));
    EXPECT_EQ(ERR_peek_error(), 0u);
}

// Threads that call it at once all get through (later callers wait for the
// first, none hangs), and each can then use the crypto library on its own.
TEST(OpenSslLocking, ManyThreadsCallItAndThenUseTheLibrary) {
    constexpr int kThreads = 8;
    // SHA-256 of "abc", the published test vector.
    static const std::string expected =
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Outcome {
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
        std::vector<std::string> digests;
    };
    // Held by shared_ptr so that threads detached after a timeout still own the state they write
    // to.
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        // Sharing the outcome, so that a hang fails the test below (the
        // threads are then left running) instead of blocking it.
        threads.emplace_back([outcome] {
            EnsureOpenSslLocking();
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            std::string hex;
            // A failed digest leaves hex empty, which then fails the comparison below.
            if (EVP_Digest("abc", 3, digest, &length, EVP_sha256(), nullptr) == 1) {
                static const char digits[] = "0123456789abcdef";
                for (unsigned int i = 0; i < length; ++i) {
                    // High nibble first, so byte 0xba becomes "ba".
                    hex += digits[digest[i] >> 4];
                    hex += digits[digest[i] & 15];
                }
            }
            std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->digests.push_back(hex);
            ++outcome->done;
            outcome->finished.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(outcome->mutex);
    // Waits at most 60 s for all eight to report; a hang shows as false here rather than as a
    // blocked test.
    const bool finished =
        outcome->finished.wait_for(lock, std::chrono::seconds(60), [&] { return outcome->done == kThreads; });
    lock.unlock();
    // Joined when they finished, so that each thread's library state is
    // freed at its exit before the process ends.
    for (std::thread& thread : threads) finished ? thread.join() : thread.detach();
    ASSERT_TRUE(finished) << outcome->done << " of " << kThreads << " threads finished";
    EXPECT_THAT(outcome->digests, ::testing::Each(expected));
}

}  // namespace

namespace {

TEST(PublicKeyPinning, ScrambledPinsAreRead) {
    KeyPointer key = NewKey();
    KeyPointer other = NewKey();
    Scrambler scrambler;
    // A scrambled pin is read back and still matches only its own key.
    EXPECT_TRUE(PublicKeyMatches(key.get(), scrambler.Scramble(PublicKeyPem(key.get()))));
    EXPECT_FALSE(PublicKeyMatches(key.get(), scrambler.Scramble(PublicKeyPem(other.get()))));
}

}  // namespace

// Logging in to the fake, plainly and through the approval exchange; what
// a failed or abandoned log-in leaves behind.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

// Adds nothing to SoapSessionFixture beyond a suite name of its own.
class SoapSessionLoginTest : public SoapSessionFixture {};

// Logs in once in each mode and checks that the user is filled from the numbers in front of the
// visa.
TEST_F(SoapSessionLoginTest, BothModesLogInAndFillTheUserFromTheVisa) {
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // There are no retries, and the mode is 0 for a plain log-in or 1 for one that goes
        // through the approval exchange.
        auto session = NewSession(0, mode);
        std::string authId;
        UserInfo user;
        // A result of 0 means the log-in is complete, so no approval id is handed out.
        ASSERT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
        EXPECT_TRUE(authId.empty());
        // The visa begins with "12-3-2-", which gives partner 12, user 3 and role 2 in that order.
        EXPECT_EQ(12, user.PartnerId.Value());
        EXPECT_EQ(3, user.Id.Value());
        EXPECT_EQ(2, user.RoleId.Value());
        EXPECT_TRUE(user.Name.Value() == std::string("admin"));
        const std::string visa = session->GetCurrentVisa();
        EXPECT_EQ(0u, visa.find("12-3-2-"));
        // A later call proves the session really works after log-in.
        auto storages = session->EnumerateStorages(12);
        const std::vector<StorageInfo> items = SoapSessionReadAll(*storages);
        ASSERT_EQ(1u, items.size());
        EXPECT_TRUE(items[0].Name.Value() == std::string("Main"));
        EXPECT_EQ(12, items[0].PartnerId.Value());
        // The visa stored after this call differs from the one stored at log-in.
        EXPECT_NE(visa, session->GetCurrentVisa());
    }
    // The fake counts completed log-ins, and there is one for each mode.
    EXPECT_EQ(2, m_logins);
    const std::vector<std::string> requests = Requests();
    // Only mode 1 sends the approval question.
    EXPECT_EQ(1u, CountWith(requests, "Do you want to give an access?"));
}

// A log-in held for approval completes only when its status is polled.
TEST_F(SoapSessionLoginTest, ApprovalIsPolledUntilAuthenticated) {
    auto session = NewSession(0, 1);
    // With this rule, Login stops at the approval stage, returns 2 and hands out an auth id.
    AddRule("Authenticate*1=stage2");
    std::string authId;
    UserInfo user;
    ASSERT_EQ(2, session->Login("Acme", "admin", "secret", authId, user));
    EXPECT_FALSE(authId.empty());
    // Until approval there is no visa and no log-in has been counted.
    EXPECT_EQ("", session->GetCurrentVisa());
    EXPECT_EQ(0, m_logins);

    // The poll finishes the log-in, filling the user and counting it in the fake.
    const DoubleCheckAuthenticationStatus status = session->GetDoubleCheckAuthenticationStatus(authId, user);
    EXPECT_EQ(DoubleCheckAuthenticationState::Authenticated, status.Status);
    EXPECT_EQ(3, user.Id.Value());
    EXPECT_EQ(1, m_logins);
    auto storages = session->EnumerateStorages(12);
    EXPECT_EQ(1u, SoapSessionReadAll(*storages).size());

    // A second poll of the same approval finds it gone.
    UserInfo untouched;
    EXPECT_EQ(DoubleCheckAuthenticationState::Expired,
              session->GetDoubleCheckAuthenticationStatus(authId, untouched).Status);
    // An expired approval leaves the passed user as it was.
    EXPECT_FALSE(untouched.Id.IsPresent());
}

// Empty approval ids are refused with 105, and the session that was already connected keeps
// working.
TEST_F(SoapSessionLoginTest, EmptyApprovalIdIsRefusedBeforeAnythingChanges) {
    auto session = NewSession(0, 1);
    std::string authId;
    UserInfo user;
    ASSERT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->GetDoubleCheckAuthenticationStatus("", user);
                   }).first);
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { session->CancelAuthentication(""); }).first);
    EXPECT_TRUE(session->IsConnected());
    auto storages = session->EnumerateStorages(12);
    EXPECT_EQ(1u, SoapSessionReadAll(*storages).size());
}

// Abandoning an approval brings back the earlier connection and its visa.
TEST_F(SoapSessionLoginTest, LoginAbortReturnsToTheFormerConnectionAndCredentials) {
    auto session = NewSession(0, 1);
    std::string authId;
    UserInfo user;
    ASSERT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
    const std::string visa = session->GetCurrentVisa();
    // Without an approval in progress, abandoning one changes nothing.
    session->LoginAbort();
    ASSERT_TRUE(session->IsConnected());

    // The second log-in is left waiting for approval, with Login returning 2.
    AddRule("Authenticate*1=stage2");
    ASSERT_EQ(2, session->Login("Acme", "admin", "secret", authId, user));
    session->LoginAbort();
    EXPECT_TRUE(session->IsConnected());
    // The visa is the one from the first log-in, not a cleared one.
    EXPECT_EQ(visa, session->GetCurrentVisa());
    auto storages = session->EnumerateStorages(12);
    EXPECT_EQ(1u, SoapSessionReadAll(*storages).size());
}

// A wrong password fails with 1702, while the session keeps its visa and its good credentials.
TEST_F(SoapSessionLoginTest, FailedLoginLeavesTheConnectedSessionWhole) {
    // One retry is allowed.
    auto session = NewSession(1);
    std::string authId;
    UserInfo user;
    ASSERT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
    const std::string visa = session->GetCurrentVisa();
    const auto failure = testsupport::ErrorCodeAndText<Exception>(
        [&] { session->Login("Acme", "admin", "wrong", authId, user); });
    EXPECT_EQ(1702, failure.first);
    EXPECT_EQ("Wrong partner, user name or password.", failure.second);
    EXPECT_EQ(visa, session->GetCurrentVisa());
    // The stored credentials are the good ones again: an expired visa logs
    // in with them.
    m_server->Cloud().ExpireVisas();
    // The expired visa forces a fresh log-in, which is why the count reaches 2.
    auto storages = session->EnumerateStorages(12);
    EXPECT_EQ(1u, SoapSessionReadAll(*storages).size());
    EXPECT_EQ(2, m_logins);
    // The error text does not repeat the wrong password.
    EXPECT_EQ(std::string::npos, failure.second.find("wrong"));
}

// A refused connect is retried retryCount times, with one sleep before each retry, and then fails
// with 209.
TEST_F(SoapSessionLoginTest, UnreachableServiceGivesUpAfterTheRetryCount) {
    struct Case {
        uint64_t retryCount;
        std::vector<int64_t> sleeps;
    };
    // With 0 retries there are no sleeps, and with 2 retries there are two sleeps of 1000 each.
    for (const Case& c : {Case{0, {}}, Case{2, {1000, 1000}}}) {
        SCOPED_TRACE(c.retryCount);
        // The fake clock records sleep requests, so Sleeps() can be compared with the expected
        // list.
        ScopedFakeClock clock;
        // A port the fake has closed again: the connect is refused.
        auto session = NewSession(c.retryCount, 0, "http://127.0.0.1:1/manserv");
        std::string authId;
        UserInfo user;
        const auto failure = testsupport::ErrorCodeAndText<Exception>(
            [&] { session->Login("Acme", "admin", "secret", authId, user); });
        EXPECT_EQ(209, failure.first);
        EXPECT_EQ("No connection to service", failure.second);
        EXPECT_EQ(c.sleeps, clock.Sleeps());
        // After giving up, the session is not left connected.
        EXPECT_FALSE(session->IsConnected());
    }
}

TEST_F(SoapSessionLoginTest, MalformedVisaIsRefusedInsteadOfAddressingPartnerZero) {
    // The fake's raw replies go out on its plain ports only.
    auto session = NewSession(0, 0, PlainUrl());
    // A visa without the partner and user numbers in front.
    AddRule(
        "Login*1=raw:<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\">"
        "<SOAP-ENV:Header><common:visa>garbage-visa</common:visa></SOAP-ENV:Header>"
        "<SOAP-ENV:Body><mansvc:EmptyResponse/></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    std::string authId;
    UserInfo user;
    const auto failure = testsupport::ErrorCodeAndText<Exception>(
        [&] { session->Login("Acme", "admin", "secret", authId, user); });
    // A visa that cannot be split gives 106, and the message is printed if the code differs.
    EXPECT_EQ(106, failure.first) << failure.second;
    EXPECT_FALSE(session->IsConnected());
    // No partner is taken from the bad visa.
    EXPECT_FALSE(user.PartnerId.IsPresent());
}

// A log-in over TLS fails with 101 when the issuer is untrusted or when the certificate names
// another host, and the password is never sent.
TEST_F(SoapSessionLoginTest, TheServerCertificateIsVerified) {
    // Untrusted: the test CA is not in the pair.
    SoapManagementServiceSession untrusted(TlsUrl(), "Acme", "admin", "secret", "Quindle", [] {}, 0,
                                           BrandingIdentityPair(), SessionOptions(), 0, false);
    // Trusted issuer, but a certificate for another host than 127.0.0.1.
    CertificateOrder otherHostOrder;
    // The certificate names only other.test, while the session connects to 127.0.0.1.
    otherHostOrder.commonName = "other.test";
    otherHostOrder.altNames = "DNS:other.test";
    const ServerPki pki = NewServerPki("Other CA", otherHostOrder);
    const std::string keyFile = m_credentials.folder.File("other.pem");
    // The fake reads its server certificate and key from this file.
    std::ofstream(keyFile) << pki.serverPem;
    FakeServerOptions options;
    // The fake listens on one TLS port and on no plain ones.
    options.plainPorts = 0;
    options.tlsPorts = 1;
    options.keyFile = keyFile;
    FakeServer other(options);
    BrandingIdentityPair otherIdentity;
    // The second member of the pair supplies the CA that this session trusts.
    otherIdentity.second = pki.caPem;
    SoapManagementServiceSession otherHost("https://127.0.0.1:" + std::to_string(other.TlsPorts()[0]) + "/manserv",
                                           "Acme", "admin", "secret", "Quindle", [] {}, 0, otherIdentity,
                                           SessionOptions(), 0, false);
    for (SoapManagementServiceSession* session : {&untrusted, &otherHost}) {
        std::string authId;
        UserInfo user;
        const auto failure = testsupport::ErrorCodeAndText<Exception>(
            [&] { session->Login("Acme", "admin", "secret", authId, user); });
        EXPECT_EQ(101, failure.first) << failure.second;
        EXPECT_FALSE(session->IsConnected());
    }
    // The handshake fails before any request carrying the password reaches the fake.
    EXPECT_EQ(0u, CountWith(Requests(), "secret"));
}

// Operations the session does not support fail with 1200 and their own qualified name as the text,
// without contacting the fake.
TEST_F(SoapSessionLoginTest, RefusedOperationsNameThemselvesAndSendNothing) {
    auto session = NewSession(0);
    UserInfo user;
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"SoapManagementServiceSession::LoginWithAuthId", [&] { session->LoginWithAuthId("id", user); }},
        {"SoapManagementServiceSession::RemoveStorage", [&] { session->RemoveStorage(1); }},
        {"SoapManagementServiceSession::GetStorageInfo", [&] { session->GetStorageInfo(1); }},
    };
    for (const auto& [text, action] : refused) {
        const auto failure = testsupport::ErrorCodeAndText<Exception>(action);
        EXPECT_EQ(1200, failure.first);
        EXPECT_EQ(text, failure.second);
    }
    // No request went out, not even a log-in.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace

/*
 * Tests that OpenManagementSession turns the process-wide management login record into a session
 * holder, over SOAP or JSON, against fake cluster services. The fixture publishes the fake
 * services' branding identity and a program name when it is built. When it is torn down it empties
 * the record and restores the saved identity, so each test starts from a blank record. Each test
 * starts a fake service, writes a record with SetRecord and opens sessions. The operations the
 * service logged then show whether a log-in, a cancel or no request reached it. Failures are read
 * back as an exception code plus its text.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/config/PublishedIdentity.h"
#include "net/http/CurlInitializer.h"
#include "service/session/ManagementSessionOpener.h"
#include "tests/service/cluster/ClusterFakeServiceSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

// The process-wide record and identity set for fake services, and put back.
class ManagementSessionOpenerTest : public ::testing::Test {
protected:
    // m_savedIdentity is taken from the currently published pair before the body publishes the
    // fakes' pair. That works because members are built in declaration order (clock, services,
    // identity), so m_services already exists when the body calls Identity().
    ManagementSessionOpenerTest() : m_savedIdentity(GetPublishedBrandingIdentityPair()) {
        PublishBrandingIdentityPair(m_services.Identity());
        SetProgramNameText("Quindle");
    }
    // The record is reset before the identity is restored. A test that changed either one
    // therefore leaves no trace for the next test.
    ~ManagementSessionOpenerTest() override {
        // The process starts with nothing specified.
        SetManagementLoginRecord(ManagementLoginRecord());
        PublishBrandingIdentityPair(m_savedIdentity);
    }

    // With a null visa the record gets partner, user and password and no visa, so opening must log
    // in. With a visa it gets only that visa and no credentials. The HTTP user and password are
    // assigned empty strings, which still counts as present, as the serverAddress check in
    // RecordGivenByTheCommand shows.
    void SetRecord(const std::string& server, const char* visa) {
        ManagementLoginRecord record;
        record.serverAddress = server;
        record.httpUser = "";
        record.httpPassword = "";
        if (visa == nullptr) {
            record.partner = "Acme";
            record.user = "admin";
            record.password = "secret";
        } else {
            record.visa = visa;
        }
        SetManagementLoginRecord(record);
    }

    // Declared first, so the fake clock is in place before the fake services are built and
    // outlives them on teardown.
    ScopedFakeClock m_clock;
    ClusterFakeServices m_services;
    BrandingIdentityPair m_savedIdentity;
};

using Strings = std::vector<std::string>;

}  // namespace

// The address string puts a dead node before the live one, so each open has to pass the dead node
// before it reaches the service. Each loop pass opens a fresh holder. The expected log of two
// Authenticate/EnumerateStorages pairs shows exactly one log-in per open and none per call.
TEST_F(ManagementSessionOpenerTest, CredentialsLogInOncePerOpenPastADeadNode) {
    const size_t service = m_services.Start();
    SetRecord(m_services.DeadAddress() + ";" + m_services.Address(service), nullptr);
    for (int command = 0; command < 2; ++command) {
        auto holder = OpenManagementSession(ManagementProtocol::Soap);
        // ASSERT rather than EXPECT, because Value() on the next line needs the visa to be
        // present.
        ASSERT_TRUE(holder->Record().visa.IsPresent());
        EXPECT_FALSE(holder->Record().visa.Value().empty());
        auto storages = holder->GetSession().EnumerateStorages(12);
        StorageInfo storage;
        EXPECT_TRUE(storages->Next(storage));
    }
    // The visa of a log-in stays with its holder.
    EXPECT_FALSE(GetManagementLoginRecord().visa.IsPresent());
    EXPECT_EQ(m_services.Operations(service),
              (Strings{"Authenticate", "EnumerateStorages", "Authenticate", "EnumerateStorages"}));
}

// The first open logs in with credentials and yields a visa. The second record carries only that
// visa. The log then holds a single Authenticate (from the first open) followed by the second
// holder's EnumerateStorages, so the stored visa was used as is.
TEST_F(ManagementSessionOpenerTest, StoredVisaIsUsedWithoutALogIn) {
    const size_t service = m_services.Start();
    SetRecord(m_services.Address(service), nullptr);
    std::string visa = OpenManagementSession(ManagementProtocol::Soap)->Record().visa.Value();
    SetRecord(m_services.Address(service), visa.c_str());
    auto holder = OpenManagementSession(ManagementProtocol::Soap);
    EXPECT_EQ(holder->GetSession().GetCurrentVisa(), visa);
    holder->GetSession().EnumerateStorages(12);
    EXPECT_EQ(m_services.Operations(service), (Strings{"Authenticate", "EnumerateStorages"}));
}

// The rule makes the fake answer Authenticate with a stage that awaits approval. The opener must
// then send CancelAuthentication and throw code 101 instead of returning a holder.
TEST_F(ManagementSessionOpenerTest, LogInAwaitingApprovalIsCancelledAndFails) {
    const size_t service = m_services.Start();
    m_services.AddRule(service, "Authenticate=stage2");
    SetRecord(m_services.Address(service), nullptr);
    const auto failure =
        testsupport::ErrorCodeAndText<Exception>([] { OpenManagementSession(ManagementProtocol::Soap); });
    EXPECT_EQ(failure.first, 101);
    EXPECT_NE(failure.second.find("awaits a double-check approval"), std::string::npos) << failure.second;
    EXPECT_EQ(m_services.Operations(service), (Strings{"Authenticate", "CancelAuthentication"}));
}

// Three records that each fail before anything reaches the live service. An empty address gives
// 101. Protocol 7, which is not an enumerator, gives 105 from ToString even though the address is
// live. Two dead addresses joined by a comma give 1704.
TEST_F(ManagementSessionOpenerTest, BadRecordOrProtocolFailsClearly) {
    const size_t service = m_services.Start();
    struct Case {
        std::string server;
        int32_t protocol;
        int32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", 0, 101, "No management server address is set"},
        {m_services.Address(service), 7, 105, "ManagementProtocol::ToString: invalid ManagementProtocol::Enum value."},
        {m_services.DeadAddress() + "," + m_services.DeadAddress(), 0, 1704,
         "Management service unavailable. Error: "},
    };
    for (const Case& c : cases) {
        SetRecord(c.server, nullptr);
        const auto failure = testsupport::ErrorCodeAndText<Exception>(
            [&] { OpenManagementSession(static_cast<ManagementProtocol::Enum>(c.protocol)); });
        EXPECT_EQ(failure.first, c.code) << c.text;
        EXPECT_NE(failure.second.find(c.text), std::string::npos) << failure.second;
    }
    // Nothing was sent to the service.
    EXPECT_TRUE(m_services.Operations(service).empty());
}

// Setting the record and reading it back keeps exactly what was assigned. An empty serverAddress
// stays present with an empty value, while partner, never assigned, stays absent rather than being
// filled from elsewhere.
TEST_F(ManagementSessionOpenerTest, RecordGivenByTheCommandIsNotReadFromTheBrandingAgain) {
    ManagementLoginRecord record;
    record.serverAddress = "";
    record.httpUser = "u";
    record.httpPassword = "p";
    record.visa = "v";
    SetManagementLoginRecord(record);
    const ManagementLoginRecord read = GetManagementLoginRecord();
    EXPECT_TRUE(read.serverAddress.IsPresent());
    EXPECT_EQ(read.serverAddress.Value(), "");
    EXPECT_EQ(read.httpUser.Value(), "u");
    EXPECT_EQ(read.visa.Value(), "v");
    EXPECT_FALSE(read.partner.IsPresent());
}

// Protocol 1 opens a JSON session at the same server address: a log-in
// with the record's credentials, or the record's visa as it is.
TEST_F(ManagementSessionOpenerTest, JsonSessionsOpenAtTheSameAddress) {
    // The program entry sets libcurl up before any command runs.
    static CurlInitializer curl;
    const size_t service = m_services.Start();
    SetRecord(m_services.Address(service), nullptr);
    auto holder = OpenManagementSession(ManagementProtocol::Json);
    const std::string visa = holder->Record().visa.Value();
    // rfind with position 0 only matches at the start, so this checks that the JSON log-in's visa
    // begins with the given prefix.
    EXPECT_EQ(visa.rfind("12-3-2-", 0), 0u) << visa;
    StorageInfo storage;
    EXPECT_TRUE(holder->GetSession().EnumerateStorages(12)->Next(storage));
    EXPECT_EQ(GetText(storage.Name), "Main");

    // The visa the JSON session holds now goes into a record with no credentials. The second JSON
    // holder must therefore work from that visa alone.
    SetRecord(m_services.Address(service), holder->GetSession().GetCurrentVisa().c_str());
    auto withVisa = OpenManagementSession(ManagementProtocol::Json);
    EXPECT_TRUE(withVisa->GetSession().EnumerateStorages(12)->Next(storage));
    // Nothing went over SOAP.
    EXPECT_TRUE(m_services.Operations(service).empty());
}

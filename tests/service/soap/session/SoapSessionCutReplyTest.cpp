// A reply the node ends early, in its HTTP head or in its body, by a FIN,
// a reset or an orderly TLS close: a lost connection, whatever the parser
// made of the part that came. A log-in or a read asks again after its
// pause; a change the node carried out is not sent again and says it may
// have been made.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

class SoapSessionCutReplyTest : public SoapSessionFixture {
protected:
    std::unique_ptr<SoapManagementServiceSession> LoggedIn(uint64_t retryCount, const std::string& url) {
        auto session = NewSession(retryCount, 0, url);
        std::string authId;
        UserInfo user;
        EXPECT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
        return session;
    }
};

TEST_F(SoapSessionCutReplyTest, ACutReplyIsALostConnection) {
    ScopedFakeClock clock;
    size_t cases = 0;
    for (const bool tls : {true, false}) {
        for (const char* point : {"head", "body", "chunks"}) {
            for (const char* ending : {"fin", "rst", "tls-close"}) {
                SCOPED_TRACE(std::string(tls ? "TLS " : "plain ") + point + " " + ending);
                const std::string cut = std::string("=cut:") + point + ":" + ending;
                // The log-in changes nothing: it tries again after its pause.
                AddRule("Login*1" + cut);
                const int loginsBefore = m_logins;
                auto session = LoggedIn(2, tls ? TlsUrl() : PlainUrl());
                EXPECT_EQ(m_logins, loginsBefore + 1);

                // A read: the session reconnects after its pause and asks again.
                AddRule("EnumerateStorages*1" + cut);
                const size_t sleepsBefore = clock.Sleeps().size();
                // The partner's first storage, and those the changes below added.
                EXPECT_EQ(1u + cases, SoapSessionReadAll(*session->EnumerateStorages(12)).size());
                EXPECT_EQ(clock.Sleeps().size(), sleepsBefore + 1);

                // A change the node made: one request, and the caller learns
                // that it may have been carried out.
                AddRule("AddStorage*1" + cut);
                StorageInfo storage;
                const std::string name = "Cut-" + std::to_string(++cases);
                storage.Name = OptionalNonEmptyString(name);
                storage.PartnerId = 12;
                storage.LocationId = 1;
                const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorage(storage); });
                EXPECT_EQ(206, failure.first) << failure.second;
                EXPECT_EQ(failure.second.rfind("SoapManagementServiceSession::AddStorage: The ", 0), 0u)
                    << failure.second;
                EXPECT_NE(failure.second.find(" before its answer was complete"), std::string::npos) << failure.second;
                EXPECT_NE(failure.second.find("; the request may have been carried out, so it is not sent again."),
                          std::string::npos)
                    << failure.second;
                bool added = false;
                for (const StorageInfo& stored : SoapSessionReadAll(*session->EnumerateStorages(12))) {
                    added = added || stored.Name.Value().Get() == name;
                }
                EXPECT_TRUE(added);
                EXPECT_EQ(clock.Sleeps().size(), sleepsBefore + 1);
            }
        }
    }
    const std::vector<std::string> requests = Requests();
    // Each log-in twice: the one cut short, and the one after the pause.
    EXPECT_EQ(2 * cases, CountWith(requests, "<userName>admin</userName>"));
    for (size_t index = 1; index <= cases; ++index) {
        EXPECT_EQ(1u, CountWith(requests, "<name>Cut-" + std::to_string(index) + "</name>")) << index;
    }
}

}  // namespace

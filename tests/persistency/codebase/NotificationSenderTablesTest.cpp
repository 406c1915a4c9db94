// Notification transports and the e-mail service's sender addresses.
#include <gtest/gtest.h>

#include <thread>

#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Leaves every member but these four at its default, so only partner, type and the Parameters text
// matter to the tests.
NotificationTransport MakeTransport(int32_t partnerId, const std::string& parameters) {
    NotificationTransport transport;
    transport.Id = 99;  // ignored on add
    transport.PartnerId = partnerId;
    transport.Type = NotificationTransportType::Smtp;
    transport.Parameters = parameters;
    return transport;
}

// The store is built on the fixture's factory; the second and third tests use it without calling
// Open.
class NotificationTransportTest : public FolderFixture {
protected:
    NotificationTransportPersistencyCodeBase m_transports{m_factory};
};

// Parameters holding punctuation and a line break come back unchanged, and an empty one stays
// empty.
TEST_F(NotificationTransportTest, IdsFollowTheLastRecordAndParametersComeBackUnchanged) {
    m_transports.Open(nullptr);
    const std::string credentials = "host=smtp.example;user=u;password=p@ss\nword";
    EXPECT_EQ(m_transports.AddNotificationTransport(MakeTransport(5, credentials)), 1);
    EXPECT_EQ(m_transports.AddNotificationTransport(MakeTransport(5, "")), 2);
    EXPECT_EQ(m_transports.GetNotificationTransport(1).Parameters, credentials);
    EXPECT_EQ(m_transports.GetNotificationTransport(2).Parameters, "");
    // After id 2 is removed the next add still returns 3, so a removed id is not handed out again.
    m_transports.RemoveNotificationTransport(2);
    EXPECT_EQ(m_transports.AddNotificationTransport(MakeTransport(6, "x")), 3);
}

// All three calls name the missing id 4 with code 1800; Get's text lacks the final full stop,
// while Remove's and Modify's have it.
TEST_F(NotificationTransportTest, MissingTransportsDifferOnlyInTheFullStop) {
    const Failure get = CatchFailure([&] { m_transports.GetNotificationTransport(4); });
    const Failure remove = CatchFailure([&] { m_transports.RemoveNotificationTransport(4); });
    NotificationTransport absent = MakeTransport(1, "secret-password");
    absent.Id = 4;
    const Failure modify = CatchFailure([&] { m_transports.ModifyNotificationTransport(absent); });
    EXPECT_EQ(get.code, 1800);
    EXPECT_EQ(get.message, "Notification transport #4 not found in the database");
    EXPECT_EQ(remove.code, 1800);
    EXPECT_EQ(remove.message, "Notification transport #4 not found in the database.");
    // Modify's text equals Remove's, so the parameters of the transport passed in do not appear in
    // it.
    EXPECT_EQ(modify.message, remove.message);
}

TEST_F(NotificationTransportTest, ModifyMovesATransportToAnotherPartner) {
    const int32_t first = m_transports.AddNotificationTransport(MakeTransport(5, "a"));
    m_transports.AddNotificationTransport(MakeTransport(7, "b"));
    m_transports.AddNotificationTransport(MakeTransport(5, "c"));
    auto ofFive = Drain(*m_transports.EnumerateNotificationTransports(5));
    ASSERT_EQ(ofFive.size(), 2u);
    EXPECT_EQ(ofFive[0].Parameters, "a");
    EXPECT_EQ(ofFive[1].Parameters, "c");

    // Modify takes partner, type and parameters from the passed transport; afterwards partner 5
    // has one transport and partner 7 has two.
    NotificationTransport moved = MakeTransport(7, "a2");
    moved.Id = first;
    moved.Type = NotificationTransportType::AmazonSes;
    m_transports.ModifyNotificationTransport(moved);
    EXPECT_EQ(Drain(*m_transports.EnumerateNotificationTransports(5)).size(), 1u);
    EXPECT_EQ(Drain(*m_transports.EnumerateNotificationTransports(7)).size(), 2u);
    EXPECT_EQ(m_transports.GetNotificationTransport(first), moved);
    EXPECT_TRUE(Drain(*m_transports.EnumerateNotificationTransports(6)).empty());
    // Enumerating all keeps record order: the moved transport keeps its place and id 3 stays last.
    const auto all = Drain(*m_transports.EnumerateAllNotificationTransports());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].Id, 3);
}

// Only Id is left unset; seconds become a UnixTime for ModificationTime.
NotificationAmazonSesEmailTraits MakeTraits(const std::string& address, const std::string& endpoint, int32_t state,
                                            int64_t seconds) {
    NotificationAmazonSesEmailTraits traits;
    traits.EmailAddress = address;
    traits.Endpoint = endpoint;
    traits.State = state;
    traits.ModificationTime = UnixTime::FromSeconds(seconds);
    return traits;
}

class SesEmailTest : public FolderFixture {
protected:
    NotificationAmazonSesEmailPersistencyCodeBase m_emails{m_factory};
};

TEST_F(SesEmailTest, AddReadAndUpdateOnlyTheMembersGiven) {
    m_emails.Open(nullptr);
    EXPECT_EQ(m_emails.AddEmailTraits(MakeTraits("a@x.example", "eu", 0, 1000)), 1);
    EXPECT_EQ(m_emails.AddEmailTraits(MakeTraits("A@x.example", "", 1, 2000)), 2);
    EXPECT_EQ(CatchFailure([&] { m_emails.AddEmailTraits(MakeTraits("a@x.example", "us", 1, 1)); }).code, 1801);

    // Only EmailAddress and State are set; the update finds the record by address and changes
    // State alone, so the endpoint "eu" and time 1000 from the add survive, and Verified is
    // expected to read back as 1.
    NotificationAmazonSesEmailTraits change;
    change.EmailAddress = "a@x.example";
    change.State = AmazonSesVerificationState::Verified;
    m_emails.ModifyEmailTraits(change);
    NotificationAmazonSesEmailTraits expected = MakeTraits("a@x.example", "eu", 1, 1000);
    expected.Id = 1;
    EXPECT_EQ(m_emails.GetEmailTraitsByEmail("a@x.example"), expected);

    // An empty endpoint is stored as present and empty, not as absent.
    const NotificationAmazonSesEmailTraits other = m_emails.GetEmailTraitsById(2);
    ASSERT_TRUE(other.Endpoint.IsPresent());
    EXPECT_EQ(other.Endpoint.Value(), "");
    EXPECT_EQ(other.EmailAddress.Value(), "A@x.example");
}

// Every not-found text here uses code 1802 and quotes the key as given: an update with no address
// quotes the empty string, and a 101-character address is repeated whole; none of these calls Open
// first.
TEST_F(SesEmailTest, NotFoundTexts) {
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    NotificationAmazonSesEmailTraits unset;
    const Case cases[] = {
        {[&] { m_emails.GetEmailTraitsByEmail("b@x.example"); }, "Email \"b@x.example\" not found in the database."},
        {[&] { m_emails.UpdateEmailTraits(unset); }, "Email \"\" not found in the database."},
        {[&] { m_emails.GetEmailTraitsById(7); }, "Email traits with id \"7\" not found in the database."},
        {[&] { m_emails.DeleteEmailTraits(7); }, "Email traits with id \"7\" not found in the database."},
        {[&] { m_emails.GetEmailTraitsByEmail(std::string(101, 'a')); },
         "Email \"" + std::string(101, 'a') + "\" not found in the database."},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, 1802);
        EXPECT_EQ(failure.message, c.message);
    }
}

// Endpoint lookup matches whole values: "eu-west-2" is not returned for "eu-west", results keep
// record order, and a 76-character endpoint finds nothing rather than failing.
TEST_F(SesEmailTest, EndpointRunsAndRefusedValues) {
    m_emails.AddEmailTraits(MakeTraits("1@x", "eu-west", 0, 1));
    m_emails.AddEmailTraits(MakeTraits("2@x", "us-east", 0, 1));
    m_emails.AddEmailTraits(MakeTraits("3@x", "eu-west", 0, 1));
    m_emails.AddEmailTraits(MakeTraits("4@x", "eu-west-2", 0, 1));
    const auto eu = Drain(*m_emails.EnumerateEmailTraitsByEndpoint("eu-west"));
    ASSERT_EQ(eu.size(), 2u);
    EXPECT_EQ(eu[0].EmailAddress.Value(), "1@x");
    EXPECT_EQ(eu[1].EmailAddress.Value(), "3@x");
    EXPECT_TRUE(Drain(*m_emails.EnumerateEmailTraitsByEndpoint("ap")).empty());
    EXPECT_TRUE(Drain(*m_emails.EnumerateEmailTraitsByEndpoint(std::string(76, 'e'))).empty());
    EXPECT_EQ(Drain(*m_emails.EnumerateEmailTraits()).size(), 4u);

    // Times past the Int32 range are refused naming the field, not wrapped.
    const Failure late = CatchFailure([&] { m_emails.AddEmailTraits(MakeTraits("5@x", "eu", 0, 2147483648LL)); });
    // One second past the Int32 maximum of 2147483647 fails with 1800, and the message names the
    // TIMESTAMP field.
    EXPECT_EQ(late.code, 1800);
    EXPECT_NE(late.message.find("TIMESTAMP"), std::string::npos) << late.message;
    // A 101-character address and a 76-character endpoint are refused too, and the count of four
    // shows neither was stored.
    CatchFailure([&] { m_emails.AddEmailTraits(MakeTraits(std::string(101, 'a'), "eu", 0, 1)); }, true);
    CatchFailure([&] { m_emails.AddEmailTraits(MakeTraits("6@x", std::string(76, 'e'), 0, 1)); }, true);
    EXPECT_EQ(Drain(*m_emails.EnumerateEmailTraits()).size(), 4u);

    // After removal, lookup by id gives the not-found code 1802.
    m_emails.RemoveEmailTraits(2);
    EXPECT_EQ(CatchFailure([&] { m_emails.GetEmailTraitsById(2); }).code, 1802);
}

}  // namespace

// A lost connection after a request may have left: changing operations of
// partners, users, contacts, partner properties and notifications fail
// instead of being sent twice; reading ones reconnect and ask again.
#include <gtest/gtest.h>

#include <functional>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

class SoapSessionResendTest : public SoapSessionFixture {};

TEST_F(SoapSessionResendTest, ChangesAreNotSentAgain) {
    // The fake clock records every sleep, which lets the test see that no retry pause happened.
    ScopedFakeClock clock;
    auto session = NewSession(2, 0, PlainUrl());
    UserInfo user;
    user.PartnerId = 12;
    ContactPersonInfo person;
    person.PartnerId = 12;
    NotificationTemplate notificationTemplate;
    notificationTemplate.Name = OptionalNonEmptyString("n");
    notificationTemplate.Body = OptionalNonEmptyString("b");
    PartnerInfo partner;
    partner.Id = 12;
    // Receives the output of AddPartnerEx; its contents are not checked.
    std::string url;
    // Each entry pairs an operation name, used in both the drop rule and the request count, with a
    // call that changes data on the server.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"AddPartnerEx", [&] { session->AddPartnerEx(partner, false, url); }},
        {"ModifyPartner", [&] { session->ModifyPartner(partner, false); }},
        {"RemovePartner", [&] { session->RemovePartner(12); }},
        {"ResetFeaturesRestrictions", [&] { session->ResetFeaturesRestrictions(12); }},
        {"AddUser", [&] { session->AddUser(user); }},
        {"ModifyUser", [&] { session->ModifyUser(user); }},
        {"RemoveUser", [&] { session->RemoveUser(4); }},
        {"AddContactPerson", [&] { session->AddContactPerson(person); }},
        {"ModifyContactNote", [&] { session->ModifyContactNote(ContactNoteInfo()); }},
        {"RemoveContactNote", [&] { session->RemoveContactNote(6); }},
        {"SetPartnerUrl", [&] { session->SetPartnerUrl(12, PartnerUrlType::Logo, "u"); }},
        {"SetEndCustomerPrice", [&] { session->SetEndCustomerPrice(12, EndCustomerPriceInfo()); }},
        {"SetAdvancedPartnerProperties",
         [&] { session->SetAdvancedPartnerProperties(12, AdvancedPartnerPropertiesInfo()); }},
        {"AddNotificationTemplate", [&] { session->AddNotificationTemplate(notificationTemplate); }},
        {"EnableNotificationRule", [&] { session->EnableNotificationRule(5, 12, true); }},
        {"RemoveNotificationTransport", [&] { session->RemoveNotificationTransport(8); }},
        {"RegisterEmail", [&] { session->RegisterEmail("a@example.com"); }},
    };
    for (const auto& [operation, change] : changes) {
        // This rule tells the fake to drop the connection on the named operation's request.
        AddRule(operation + "*1=drop");
        const std::pair<int32_t, std::string> failure = testsupport::ErrorCodeAndText<Exception>(change);
        // Each change fails with code 206, and the message names the session method that failed.
        EXPECT_EQ(206, failure.first) << operation;
        EXPECT_NE(std::string::npos, failure.second.find("SoapManagementServiceSession::" + operation))
            << failure.second;
    }
    // No sleep means that no change waited in order to try again.
    EXPECT_TRUE(clock.Sleeps().empty());
    const std::vector<std::string> requests = Requests();
    for (const auto& [operation, change] : changes) {
        // Exactly one request per operation means each change left once and was never resent.
        EXPECT_EQ(1u, CountWith(requests, ":" + operation + "><request>")) << operation;
    }
}

TEST_F(SoapSessionResendTest, ReadsAreAskedAgain) {
    ScopedFakeClock clock;
    auto session = NewSession(2, 0, PlainUrl());
    // The first GetRootPartnerName loses its connection, and the canned reply answers the repeated
    // request.
    AddRule("GetRootPartnerName*1=drop");
    CannedReply("GetRootPartnerName",
                "<mansvc:GetRootPartnerNameResponse><rootPartnerName>Root</rootPartnerName>"
                "</mansvc:GetRootPartnerNameResponse>");
    EXPECT_EQ("Root", session->GetRootPartnerName());
    // The two requests are the dropped one and the repeat sent after reconnecting.
    EXPECT_EQ(2u, CountWith(Requests(), ":GetRootPartnerName><request>"));
}

}  // namespace

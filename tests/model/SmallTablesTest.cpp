#include <gtest/gtest.h>

#include "model/MultipurposeTokenType.h"
#include "model/PartnerOptionNames.h"
#include "model/RestrainedInfo.h"
#include "tests/support/AssertionRecorder.h"

namespace {

TEST(MultipurposeTokenTypeTest, NamesAndUndefinedValues) {
    testsupport::AssertionRecorder recorder;
    EXPECT_EQ(MultipurposeTokenTypeToString(MultipurposeTokenType::ReinstallationPassphrase),
              "ReinstallationPassphrase");
    EXPECT_EQ(MultipurposeTokenTypeToString(MultipurposeTokenType::SoftwareServiceAgreement),
              "SoftwareServiceAgreement");
    EXPECT_TRUE(recorder.Expressions().empty());
    for (const int value : {0, 3, -1}) {
        std::string text;
        EXPECT_EQ(testsupport::AssertionsOf(recorder,
                                            [&] {
                                                text = MultipurposeTokenTypeToString(
                                                    static_cast<MultipurposeTokenType::Enum>(value));
                                            }),
                  std::vector<std::string>{"!\"Undefined multipurpose token type\""})
            << value;
        EXPECT_EQ(text, "Undefined");
    }
}

TEST(PartnerOptionNamesTest, NamesAndCodesByRow) {
    using namespace PartnerOptionNames;
    const std::pair<const std::string*, const char*> names[] = {
        {&AllowNonLoopbackAccess, "AllowNonLoopbackAccess"},
        {&VisiblePartnerEntityName, "VisiblePartnerEntityName"},
    };
    for (const auto& [name, text] : names) EXPECT_EQ(*name, text);

    struct Row {
        const std::string& name;
        const std::string& code;
        const char* expectedName;
        const char* expectedCode;
    };
    const Row rows[] = {
        {AutomaticPaymentStatus, AutomaticPaymentStatusCode, "AutomaticPaymentStatus", "autopay"},
        {CreditCardInfo, CreditCardInfoCode, "CreditCardInfo", "ccinfo"},
        {DefaultUserEmail, DefaultUserEmailCode, "DefaultUserEmail", "dfltusrmail"},
        {DoubleCheckAvailable, DoubleCheckAvailableCode, "DoubleCheckAvailable", "dblcheck"},
        {EulaAccepted, EulaAcceptedCode, "EulaAccepted", "eula"},
        {GoogleAnalyticsId, GoogleAnalyticsIdCode, "GoogleAnalyticsId", "googaid"},
        {Id3, Id3Code, "Id3", "id3"},
        {Id4, Id4Code, "Id4", "id4"},
        {Id5, Id5Code, "Id5", "id5"},
        {Id6, Id6Code, "Id6", "id6"},
        {LiveChatAvailable, LiveChatAvailableCode, "LiveChatAvailable", "livechat"},
        {OriginIPAddress, OriginIPAddressCode, "OriginIPAddress", "orgip"},
        {OriginKeywordId, OriginKeywordIdCode, "OriginKeywordId", "origkw"},
        {OriginUserAgent, OriginUserAgentCode, "OriginUserAgent", "origua"},
        {PartnerBillingType, PartnerBillingTypeCode, "PartnerBillingType", "billtype"},
        {PartnerStateChangePolicy, PartnerStateChangePolicyCode, "PartnerStateChangePolicy",
         "stateplc"},
        {RegistrationSource, RegistrationSourceCode, "RegistrationSource", "regscr"},
        {RegistrationURL, RegistrationURLCode, "RegistrationURL", "regurl"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.name, row.expectedName);
        EXPECT_EQ(row.code, row.expectedCode) << row.expectedName;
    }
}

TEST(RestrainedInfoTest, DefaultsAreAbsentWithZeroValues) {
    const UserRestrainedInfo user;
    EXPECT_FALSE(user.UserId.IsPresent());
    EXPECT_FALSE(user.PhoneNumber.IsPresent());
    EXPECT_FALSE(user.PhoneNumber.Value());
    const PartnerRestrainedInfo partner;
    EXPECT_FALSE(partner.PartnerId.IsPresent());
    EXPECT_EQ(partner.PartnerId.Value(), 0);
    PartnerRestrainedInfo other;
    other.AccountInfo = true;
    EXPECT_NE(partner, other);
}

}  // namespace

#pragma once

#include <string>

// Names of partner options and their short codes.
namespace PartnerOptionNames {
extern const std::string AllowNonLoopbackAccess;
extern const std::string AutomaticPaymentStatus;
extern const std::string AutomaticPaymentStatusCode;
extern const std::string CreditCardInfo;
extern const std::string CreditCardInfoCode;
extern const std::string DefaultUserEmail;
extern const std::string DefaultUserEmailCode;
extern const std::string DoubleCheckAvailable;
extern const std::string DoubleCheckAvailableCode;
extern const std::string EulaAccepted;
extern const std::string EulaAcceptedCode;
extern const std::string GoogleAnalyticsId;
extern const std::string GoogleAnalyticsIdCode;
extern const std::string Id3;
extern const std::string Id3Code;
extern const std::string Id4;
extern const std::string Id4Code;
extern const std::string Id5;
extern const std::string Id5Code;
extern const std::string Id6;
extern const std::string Id6Code;
extern const std::string LiveChatAvailable;
extern const std::string LiveChatAvailableCode;
extern const std::string OriginIPAddress;
extern const std::string OriginIPAddressCode;
extern const std::string OriginKeywordId;
extern const std::string OriginKeywordIdCode;
extern const std::string OriginUserAgent;
extern const std::string OriginUserAgentCode;
extern const std::string PartnerBillingType;
extern const std::string PartnerBillingTypeCode;
extern const std::string PartnerStateChangePolicy;
extern const std::string PartnerStateChangePolicyCode;
extern const std::string RegistrationSource;
extern const std::string RegistrationSourceCode;
extern const std::string RegistrationURL;
extern const std::string RegistrationURLCode;
extern const std::string VisiblePartnerEntityName;
}  // namespace PartnerOptionNames

#include "model/PartnerOptionNames.h"

namespace PartnerOptionNames {
const std::string AllowNonLoopbackAccess = "AllowNonLoopbackAccess";
const std::string AutomaticPaymentStatus = "AutomaticPaymentStatus";
const std::string AutomaticPaymentStatusCode = "autopay";
const std::string CreditCardInfo = "CreditCardInfo";
const std::string CreditCardInfoCode = "ccinfo";
const std::string DefaultUserEmail = "DefaultUserEmail";
const std::string DefaultUserEmailCode = "dfltusrmail";
const std::string DoubleCheckAvailable = "DoubleCheckAvailable";
const std::string DoubleCheckAvailableCode = "dblcheck";
const std::string EulaAccepted = "EulaAccepted";
const std::string EulaAcceptedCode = "eula";
const std::string GoogleAnalyticsId = "GoogleAnalyticsId";
const std::string GoogleAnalyticsIdCode = "googaid";
const std::string Id3 = "Id3";
const std::string Id3Code = "id3";
const std::string Id4 = "Id4";
const std::string Id4Code = "id4";
const std::string Id5 = "Id5";
const std::string Id5Code = "id5";
const std::string Id6 = "Id6";
const std::string Id6Code = "id6";
const std::string LiveChatAvailable = "LiveChatAvailable";
const std::string LiveChatAvailableCode = "livechat";
const std::string OriginIPAddress = "OriginIPAddress";
const std::string OriginIPAddressCode = "orgip";
const std::string OriginKeywordId = "OriginKeywordId";
const std::string OriginKeywordIdCode = "origkw";
const std::string OriginUserAgent = "OriginUserAgent";
const std::string OriginUserAgentCode = "origua";
const std::string PartnerBillingType = "PartnerBillingType";
const std::string PartnerBillingTypeCode = "billtype";
const std::string PartnerStateChangePolicy = "PartnerStateChangePolicy";
const std::string PartnerStateChangePolicyCode = "stateplc";
const std::string RegistrationSource = "RegistrationSource";
const std::string RegistrationSourceCode = "regscr";
const std::string RegistrationURL = "RegistrationURL";
const std::string RegistrationURLCode = "regurl";
const std::string VisiblePartnerEntityName = "VisiblePartnerEntityName";
}  // namespace PartnerOptionNames

#include "model/PartnerEnumerations.h"

#include "model/EnumText.h"

namespace {

const char kUnknownLevel[] = "!\"Unknown partner level\"";
const char kUnknownState[] = "!\"Unknown partner state\"";
const char kUnknownOrigin[] = "!\"Unknown partner origin\"";

const EnumText<PartnerLevel::Enum>& LevelText() {
    static const EnumText<PartnerLevel::Enum> table{
        {PartnerLevel::Undefined, "Undefined"},
        {PartnerLevel::Root, "Root"},
        {PartnerLevel::SubRoot, "SubRoot"},
        {PartnerLevel::Distributor, "Distributor"},
        {PartnerLevel::SubDistributor, "SubDistributor"},
        {PartnerLevel::Reseller, "Reseller"},
        {PartnerLevel::EndCustomer, "EndCustomer"},
        {PartnerLevel::Site, "Site"},
    };
    return table;
}

const EnumText<PartnerState::Enum>& StateText() {
    static const EnumText<PartnerState::Enum> table{
        {PartnerState::Undefined, "Undefined"},
        {PartnerState::Registered, "Registered"},
        {PartnerState::InProduction, "InProduction"},
        {PartnerState::Rejected, "Rejected"},
        {PartnerState::InTrial, "InTrial"},
        {PartnerState::NotActive, "NotActive"},
        {PartnerState::WaitingForProduction, "WaitingForProduction"},
        {PartnerState::Expired, "Expired"},
    };
    return table;
}

const EnumText<PartnerRegistrationOrigin::Enum>& OriginText() {
    static const EnumText<PartnerRegistrationOrigin::Enum> table{
        {PartnerRegistrationOrigin::Undefined, "Undefined"},
        {PartnerRegistrationOrigin::Domestic, "Domestic"},
        {PartnerRegistrationOrigin::ExternalWeb, "ExternalWeb"},
        {PartnerRegistrationOrigin::IntegrationApi, "IntegrationApi"},
    };
    return table;
}

const EnumText<PartnerFieldType::Enum>& FieldTypeText() {
    static const EnumText<PartnerFieldType::Enum> table{
        {PartnerFieldType::Name, "Name"},
        {PartnerFieldType::Level, "Level"},
        {PartnerFieldType::Privilege, "Privilege"},
        {PartnerFieldType::ChildServiceTypes, "ChildServiceTypes"},
        {PartnerFieldType::ServiceType, "ServiceType"},
        {PartnerFieldType::State, "State"},
        {PartnerFieldType::Weight, "Weight"},
        {PartnerFieldType::Discount, "Discount"},
        {PartnerFieldType::LocationId, "LocationId"},
        {PartnerFieldType::Flags, "Flags"},
        {PartnerFieldType::Company, "Company"},
        {PartnerFieldType::TrialRegistrationTime, "TrialRegistrationTime"},
        {PartnerFieldType::TrialExpirationTime, "TrialExpirationTime"},
        {PartnerFieldType::MinimalBillAmount, "MinimalBillAmount"},
        {PartnerFieldType::PaymentDays, "PaymentDays"},
        {PartnerFieldType::PrivateFlags, "PrivateFlags"},
        {PartnerFieldType::AdvancedPartnerProperties, "AdvancedPartnerProperties"},
        {PartnerFieldType::ExternalPartnerProperties, "ExternalPartnerProperties"},
        {PartnerFieldType::Memo, "Memo"},
        {PartnerFieldType::MailingOption, "MailingOption"},
        {PartnerFieldType::CreationTime, "CreationTime"},
        {PartnerFieldType::Uid, "Uid"},
    };
    return table;
}

}  // namespace

std::string PartnerLevelToString(PartnerLevel::Enum level) {
    return LevelText().ToText(level, kUnknownLevel);
}

PartnerLevel::Enum PartnerLevelFromString(const std::string& text) {
    return LevelText().FromText(text, PartnerLevel::Undefined, kUnknownLevel);
}

std::string PartnerStateToString(PartnerState::Enum state) {
    return StateText().ToText(state, kUnknownState);
}

PartnerState::Enum PartnerStateFromString(const std::string& text) {
    return StateText().FromText(text, PartnerState::Undefined, kUnknownState);
}

std::string PartnerOriginToString(PartnerRegistrationOrigin::Enum origin) {
    return OriginText().ToText(origin, kUnknownOrigin);
}

PartnerRegistrationOrigin::Enum PartnerOriginFromString(const std::string& text) {
    return OriginText().FromText(text, PartnerRegistrationOrigin::Undefined, kUnknownOrigin);
}

std::string PartnerFieldTypeToString(PartnerFieldType::Enum field) {
    return FieldTypeText().ToText(field, "!\"Unknown partner field type\"");
}

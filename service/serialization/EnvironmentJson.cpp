/*
 * Turns the environment part of a service reply into model records: permissions, statistics
 * columns, users, regions, the two root partners, billing data, the current user and the enabled
 * features. It also reads the server version. EffectiveEnvironmentInfoJson::Read drives this and
 * hands each nested value to the reader of its type from the partner, location, statistics and
 * user serializers. The three name tables are function-local statics, so each is built on first
 * use and then shared by every later read.
 */
#include "service/serialization/EnvironmentJson.h"

#include "base/Exception.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/LocationJson.h"
#include "service/serialization/PartnerJson.h"
#include "service/serialization/StatisticsJson.h"
#include "service/serialization/UserJson.h"

using namespace JsonSerialization;

// Value 19 appears twice, under two names, and the second row comes after "Count". As in every
// table of these files, the first constructor argument equals the value named "Undefined".
const EnumNameMap& ActionPermissionTargetNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Account"},
                                       {2, "Location"},
                                       {3, "Partner"},
                                       {4, "Product"},
                                       {5, "User"},
                                       {6, "UserPassword"},
                                       {7, "Storage"},
                                       {8, "Invoice"},
                                       {9, "Notification"},
                                       {10, "ContactPerson"},
                                       {11, "CustomColumn"},
                                       {12, "Report"},
                                       {13, "Job"},
                                       {14, "Aggregate"},
                                       {15, "RemoteCommand"},
                                       {16, "AuditAction"},
                                       {17, "ContactNote"},
                                       {18, "RemoteInstallation"},
                                       {19, "AutoDeploymentPartnerSettings"},
                                       {20, "AccountProfile"},
                                       {21, "RestrainedInfo"},
                                       {22, "PersonalData"},
                                       {23, "UnsubscribedNotification"},
                                       {24, "Passport"},
                                       {25, "Count"},
                                       {19, "LastSOAPSupportedEntity"}});
    return names;
}

const EnumNameMap& BillingTypeNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Internal"}, {2, "External"}, {3, "Nominal"}, {4, "Count"}});
    return names;
}

// The features are numbered from 0, so "Undefined" takes -1, outside their range.
const EnumNameMap& EnvironmentFeatureNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "ViewDelivery"}, {1, "CloudToCloud"}, {2, "Count"}});
    return names;
}

namespace ActionPermissionJson {

void Read(const Json::Value& json, ActionPermission& permission) {
    // jsoncpp would answer a member look-up on a number or text by aborting.
    if (!json.isNull() && !json.isObject()) {
        throw SpecificException<105>("JsonRpc: A permission must be an object");
    }
    // A null element passes the check above, and a const look-up on null yields null rather than
    // aborting. Both fields are then read from null values.
    permission.Target = ReadEnum(json["Entity"], ActionPermissionTargetNames());
    // Rights is a plain integer mask, stored without checking its bits.
    ReadInt(json["Rights"], permission.Rights);
}

}  // namespace ActionPermissionJson

namespace EffectiveEnvironmentInfoJson {

// Each nested key goes through a lambda that binds its target field, which lets the list helpers
// take the element reader of the matching type. Every key fills a different field, so the reads do
// not depend on their order.
void Read(const Json::Value& json, EffectiveEnvironmentInfo& environment) {
    ReadMemberWith(json, "Permissions", [&](const Json::Value& member) {
        ReadListWith(member, environment.Permissions, ActionPermissionJson::Read);
    });
    ReadMemberWith(json, "Columns", [&](const Json::Value& member) {
        ReadListWith(member, environment.Columns, StatisticsColumnJson::Read);
    });
    ReadMemberWith(json, "Users",
                   [&](const Json::Value& member) { ReadListWith(member, environment.Users, UserInfoJson::Read); });
    ReadMemberWith(json, "Regions",
                   [&](const Json::Value& member) { ReadListWith(member, environment.Regions, RegionInfoJson::Read); });
    ReadMemberWith(json, "RootPartnerInfo",
                   [&](const Json::Value& member) { PartnerInfoJson::Read(member, environment.RootPartnerInfo); });
    ReadMemberWith(json, "RootParentPartnerInfo", [&](const Json::Value& member) {
        PartnerInfoJson::Read(member, environment.RootParentPartnerInfo);
    });
    ReadMember(json, "IsDirectDebtorPartner", environment.IsDirectDebtorPartner);
    // BillingType arrives as a name and is turned into its value through the table above.
    ReadEnumMember(json, "BillingType", BillingTypeNames(), environment.BillingType);
    ReadMemberWith(json, "CurrentUser",
                   [&](const Json::Value& member) { UserInfoJson::Read(member, environment.CurrentUser); });
    ReadFlagsMember(json, "FeaturesEnabled", EnvironmentFeatureNames(), environment.FeaturesEnabled);
}

}  // namespace EffectiveEnvironmentInfoJson

namespace ServerInfoJson {

// Only Version is taken from the server-info object; any other key is left unread.
void Read(const Json::Value& json, std::string& version) { ReadMember(json, "Version", version); }

}  // namespace ServerInfoJson

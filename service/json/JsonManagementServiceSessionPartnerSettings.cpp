/*
 * Reads and writes per-partner settings over JSON: branding archives, URLs, price currency,
 * end-customer prices, advanced properties, login times, auto-deployment state and account groups.
 * Each method builds params around a partner or record id, sends one JsonStub::Call named after
 * itself, and reads the reply as a record, a list, a plain value or nothing. In each get/set pair,
 * the getter reads the reply under the same member name the setter sends. No state is kept between
 * calls.
 */
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/AccountJson.h"
#include "service/serialization/PartnerJson.h"
#include "service/serialization/PartnerListingJson.h"
#include "service/serialization/PartnerSettingsJson.h"

using JsonSerialization::WriteMember;

namespace {

// One-id params under the caller's key, so ("id", 5) gives {"id": 5} for the account group calls.
Json::Value PartnerSettingParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// A set is already sorted and unique, so {8, 2} goes out as {"partnerIds": [2, 8]}. An empty set
// leaves the member null rather than [].
Json::Value PartnerSettingIdSet(const std::set<int32_t>& ids) {
    Json::Value params;
    Json::Value& list = params["partnerIds"];
    for (int32_t id : ids) list.append(id);
    return params;
}

// The archive is the server's alone: what the caller held is dropped first.
void ReadPartnerArchive(const Json::Value& result, const char* key, ArchiveInfo& archive) {
    // Reading into a local means a throw from ArchiveInfoJson::Read leaves the caller's archive as
    // it was.
    ArchiveInfo read;
    JsonSerialization::ReadMemberWith(result, key,
                                      [&](const Json::Value& member) { ArchiveInfoJson::Read(member, read); });
    archive = std::move(read);
}

}  // namespace

void JsonManagementServiceSession::GetPartnerBranding(int32_t partnerId, ArchiveInfo& brandingArchive) {
    // The archive is taken from the reply's "brandingArchive" member, the same name
    // SetPartnerBranding sends.
    ReadPartnerArchive(JsonStub::Call(*this, "GetPartnerBranding", PartnerSettingParams("partnerId", partnerId)),
                       "brandingArchive", brandingArchive);
}

void JsonManagementServiceSession::SetPartnerBranding(int32_t partnerId, const ArchiveInfo& brandingArchive) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    ArchiveInfoJson::Write(brandingArchive, params["brandingArchive"]);
    JsonStub::Call(*this, "SetPartnerBranding", params);
}

void JsonManagementServiceSession::GetPartnerWebBranding(int32_t partnerId, ArchiveInfo& webBrandingArchive) {
    // Follows the same path as GetPartnerBranding, but under "webBrandingArchive".
    ReadPartnerArchive(JsonStub::Call(*this, "GetPartnerWebBranding", PartnerSettingParams("partnerId", partnerId)),
                       "webBrandingArchive", webBrandingArchive);
}

void JsonManagementServiceSession::SetPartnerWebBranding(int32_t partnerId, const ArchiveInfo& webBrandingArchive) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    ArchiveInfoJson::Write(webBrandingArchive, params["webBrandingArchive"]);
    JsonStub::Call(*this, "SetPartnerWebBranding", params);
}

bool JsonManagementServiceSession::IsSimsPluginEnabled(int32_t partnerId) {
    // The answer is the reply's bare boolean, read with ReadValue.
    return JsonStub::ReadValue<bool>(
        JsonStub::Call(*this, "IsSimsPluginEnabled", PartnerSettingParams("partnerId", partnerId)));
}

bool JsonManagementServiceSession::IsSimsPluginEnabledForAnyChild(int32_t partnerId) {
    // Sends the same params as IsSimsPluginEnabled; only the method name differs.
    return JsonStub::ReadValue<bool>(
        JsonStub::Call(*this, "IsSimsPluginEnabledForAnyChild", PartnerSettingParams("partnerId", partnerId)));
}

std::string JsonManagementServiceSession::GetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    // The URL type goes out as its name from PartnerUrlTypeNames, not as its number.
    JsonSerialization::WriteEnumMember(urlType, "urlType", PartnerUrlTypeNames(), params);
    return JsonStub::ReadValue<std::string>(JsonStub::Call(*this, "GetPartnerUrl", params));
}

void JsonManagementServiceSession::SetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType,
                                                 const std::string& url) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    // Uses the same naming as GetPartnerUrl, with the new url added under "url".
    JsonSerialization::WriteEnumMember(urlType, "urlType", PartnerUrlTypeNames(), params);
    WriteMember(url, "url", params);
    JsonStub::Call(*this, "SetPartnerUrl", params);
}

std::unique_ptr<IForwardIterator<PartnerUrlInfo>> JsonManagementServiceSession::EnumeratePartnerUrls(
    int32_t partnerId) {
    return JsonStub::ReadList<PartnerUrlInfo>(
        JsonStub::Call(*this, "EnumeratePartnerUrls", PartnerSettingParams("partnerId", partnerId)),
        &PartnerUrlInfoJson::Read);
}

std::string JsonManagementServiceSession::GetPartnerPriceCurrency(int32_t partnerId) {
    // The currency comes back as a plain string value.
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "GetPartnerPriceCurrency", PartnerSettingParams("partnerId", partnerId)));
}

void JsonManagementServiceSession::SetPartnerPriceCurrency(int32_t partnerId, const std::string& currency) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    WriteMember(currency, "currency", params);
    JsonStub::Call(*this, "SetPartnerPriceCurrency", params);
}

void JsonManagementServiceSession::SetEndCustomerPrice(int32_t partnerId,
                                                       const EndCustomerPriceInfo& endCustomerPrice) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    // Each call sends one price under "endCustomerPrice"; EnumerateEndCustomerPrices reads them
    // back as a list.
    EndCustomerPriceInfoJson::Write(endCustomerPrice, params["endCustomerPrice"]);
    JsonStub::Call(*this, "SetEndCustomerPrice", params);
}

std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>> JsonManagementServiceSession::EnumerateEndCustomerPrices(
    int32_t partnerId) {
    return JsonStub::ReadList<EndCustomerPriceInfo>(
        JsonStub::Call(*this, "EnumerateEndCustomerPrices", PartnerSettingParams("partnerId", partnerId)),
        &EndCustomerPriceInfoJson::Read);
}

AdvancedPartnerPropertiesInfo JsonManagementServiceSession::GetAdvancedPartnerProperties(int32_t partnerId) {
    return JsonStub::ReadRecord<AdvancedPartnerPropertiesInfo>(
        JsonStub::Call(*this, "GetAdvancedPartnerProperties", PartnerSettingParams("partnerId", partnerId)),
        &AdvancedPartnerPropertiesInfoJson::Read);
}

void JsonManagementServiceSession::SetAdvancedPartnerProperties(
    int32_t partnerId, const AdvancedPartnerPropertiesInfo& advancedPartnerPropertiesInfo) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    // The whole properties record is written under "advancedPartnerPropertiesInfo" in a single
    // call.
    AdvancedPartnerPropertiesInfoJson::Write(advancedPartnerPropertiesInfo, params["advancedPartnerPropertiesInfo"]);
    JsonStub::Call(*this, "SetAdvancedPartnerProperties", params);
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
JsonManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfos(int32_t parentPartnerId, bool fetchRecursively) {
    // Listing starts at a parent partner, and fetchRecursively is passed through as its own
    // member.
    Json::Value params = PartnerSettingParams("parentPartnerId", parentPartnerId);
    WriteMember(fetchRecursively, "fetchRecursively", params);
    return JsonStub::ReadList<AdvancedPartnerPropertiesInfoWithId>(
        JsonStub::Call(*this, "EnumerateAdvancedPartnerPropertiesInfos", params),
        &AdvancedPartnerPropertiesInfoWithIdJson::Read);
}

std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
JsonManagementServiceSession::EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(const std::set<int32_t>& partnerIds) {
    // Shares PartnerSettingIdSet with the other two by-ids lists, so all three send ids that are
    // ascending and unique.
    return JsonStub::ReadList<AdvancedPartnerPropertiesInfoWithId>(
        JsonStub::Call(*this, "EnumerateAdvancedPartnerPropertiesInfosByPartnerIds", PartnerSettingIdSet(partnerIds)),
        &AdvancedPartnerPropertiesInfoWithIdJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerInfo>> JsonManagementServiceSession::EnumerateExternalPartnerProperties(
    const std::set<int32_t>& partnerIds) {
    return JsonStub::ReadList<PartnerInfo>(
        JsonStub::Call(*this, "EnumerateExternalPartnerProperties", PartnerSettingIdSet(partnerIds)),
        &PartnerInfoJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerProperty>>
JsonManagementServiceSession::EnumerateInheritedExternalPartnerProperties(int32_t partnerId) {
    // Takes one partner id and returns a list of PartnerProperty records.
    return JsonStub::ReadList<PartnerProperty>(
        JsonStub::Call(*this, "EnumerateInheritedExternalPartnerProperties",
                       PartnerSettingParams("partnerId", partnerId)),
        &PartnerPropertyJson::Read);
}

PartnerUsersLoginInfo JsonManagementServiceSession::GetPartnerUsersLoginTimes(int32_t partnerId) {
    // Returns one partner's login times as a single record; EnumeratePartnerUsersLoginTimes reads
    // the same record type for a set of partners.
    return JsonStub::ReadRecord<PartnerUsersLoginInfo>(
        JsonStub::Call(*this, "GetPartnerUsersLoginTimes", PartnerSettingParams("partnerId", partnerId)),
        &PartnerUsersLoginInfoJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>> JsonManagementServiceSession::EnumeratePartnerUsersLoginTimes(
    const std::set<int32_t>& partnerIds) {
    return JsonStub::ReadList<PartnerUsersLoginInfo>(
        JsonStub::Call(*this, "EnumeratePartnerUsersLoginTimes", PartnerSettingIdSet(partnerIds)),
        &PartnerUsersLoginInfoJson::Read);
}

void JsonManagementServiceSession::ModifyAutoDeploymentPartnerState(int32_t partnerId, int32_t autoDeploymentState) {
    Json::Value params = PartnerSettingParams("partnerId", partnerId);
    // The int state goes out by its name from AutoDeploymentPartnerStateNames, the same table
    // GetAutoDeploymentPartnerState reads with.
    JsonSerialization::WriteEnum(autoDeploymentState, AutoDeploymentPartnerStateNames(), params["autoDeploymentState"]);
    JsonStub::Call(*this, "ModifyAutoDeploymentPartnerState", params);
}

int32_t JsonManagementServiceSession::GetAutoDeploymentPartnerState(int32_t partnerId) {
    const Json::Value result =
        JsonStub::Call(*this, "GetAutoDeploymentPartnerState", PartnerSettingParams("partnerId", partnerId));
    // Starts at the table's Undefined value, which is what gets returned if ReadEnumMember leaves
    // state unwritten.
    int32_t state = AutoDeploymentPartnerStateNames().Undefined();
    // The name under "result" is mapped back to its number through the same table the setter uses.
    JsonSerialization::ReadEnumMember(result, "result", AutoDeploymentPartnerStateNames(), state);
    return state;
}

bool JsonManagementServiceSession::IsAutoDeploymentAllowedForPartner(int32_t partnerId) {
    return JsonStub::ReadValue<bool>(
        JsonStub::Call(*this, "IsAutoDeploymentAllowedForPartner", PartnerSettingParams("partnerId", partnerId)));
}

int32_t JsonManagementServiceSession::AddAccountGroup(const AccountGroupInfo& accountGroup) {
    Json::Value params;
    AccountGroupInfoJson::Write(accountGroup, params["accountGroup"]);
    // Returns the new group's id, which ReadNewId takes from the reply.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddAccountGroup", params));
}

void JsonManagementServiceSession::ModifyAccountGroup(const AccountGroupInfo& accountGroup) {
    Json::Value params;
    AccountGroupInfoJson::Write(accountGroup, params["accountGroup"]);
    JsonStub::Call(*this, "ModifyAccountGroup", params);
}

void JsonManagementServiceSession::RemoveAccountGroup(int32_t id) {
    // Both removal and GetAccountGroup identify the group by "id" alone.
    JsonStub::Call(*this, "RemoveAccountGroup", PartnerSettingParams("id", id));
}

AccountGroupInfo JsonManagementServiceSession::GetAccountGroup(int32_t id) {
    return JsonStub::ReadRecord<AccountGroupInfo>(
        JsonStub::Call(*this, "GetAccountGroup", PartnerSettingParams("id", id)), &AccountGroupInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AccountGroupInfo>> JsonManagementServiceSession::EnumerateAccountGroups(
    int32_t partnerId) {
    // Groups are listed per partner under "partnerId".
    return JsonStub::ReadList<AccountGroupInfo>(
        JsonStub::Call(*this, "EnumerateAccountGroups", PartnerSettingParams("partnerId", partnerId)),
        &AccountGroupInfoJson::Read);
}

// Text forms of the core management records.
#include "model/AccountInfo.h"
#include "model/AccountNodeInfo.h"
#include "model/FieldForm.h"
#include "model/RecordPrinter.h"
#include "model/StatisticsFields.h"
#include "model/StorageInfo.h"
#include "model/StorageNodeInfo.h"
#include "model/UserInfo.h"

std::ostream& operator<<(std::ostream& stream, const AccountInfo& account) {
    FieldForm(stream)
        .Number("id", account.Id)
        .Quoted("name", account.Name)
        .Secret("password", account.Password)
        .Secret("token", account.Token)
        .Number("partnerId", account.PartnerId)
        .Number("productId", account.ProductId)
        .Number("locationId", account.LocationId)
        .Seconds("creationTime", account.CreationTime)
        .Seconds("expirationTime", account.ExpirationTime)
        .Number("expectedBackupSize", account.ExpectedBackupSize)
        .Flags("flags", account.Flags)
        .Quoted("features", account.Features)
        .Quoted("nameAlias", account.NameAlias)
        .Number("profileId", account.ProfileId)
        .Number("storageId", account.StorageId)
        .Number("storageLocationId", account.StorageLocationId)
        .Number("ownUserId", account.OwnUserId)
        .Time("removalTime", account.RemovalTime);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const AccountStatisticsInfo& statistics) {
    RecordPrinter(stream, "AccountStatisticsInfo")
        .Field("AccountId", statistics.AccountId)
        .Field("PartnerId", statistics.PartnerId)
        .Field("Flags", statistics.Flags)
        .Field("Settings", MaskSecretStatisticsValues(statistics.Settings));
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const AddAccountInfo& added) {
    RecordPrinter(stream, "AddAccountInfo")
        .Field("Id", added.Id)
        .Field("Name", added.Name)
        .Secret("Password", added.Password)
        .Secret("Token", added.Token)
        .Field("Verb", added.Verb)
        .Field("VerbPin", added.VerbPin);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const AccountNodeInfo& node) {
    FieldForm form(stream);
    // An id of 0 is the "no id" of older stores.
    if (!node.Id.IsPresent() || node.Id.Value() != 0) form.NumberOrUndefined("id", node.Id);
    form.Number("accountId", node.AccountId).Number("storageNodeId", node.StorageNodeId);
    if (!node.StorageNodeGuid.empty()) form.Text("storageNodeGuid", node.StorageNodeGuid);
    if (node.NodeRole != StorageNodeRole::Undefined) form.Text("nodeRole", StorageNodeRoleToString(node.NodeRole));
    form.Flags("flags", node.Flags).Number("priority", node.Priority).Number("reservedStorage", node.ReservedStorage_Obsolete);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const UserInfo& user) {
    FieldForm(stream)
        .Number("id", user.Id)
        .Number("partnerId", user.PartnerId)
        .Quoted("name", user.Name)
        .Secret("password", user.Password)
        .Number("roleId", user.RoleId)
        .Number("contactPersonId", user.ContactPersonId)
        .Flags("flags", user.Flags);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageInfo& storage) {
    FieldForm(stream)
        .NumberOrUndefined("id", storage.Id)
        .Quoted("name", storage.Name)
        .Number("partnerId", storage.PartnerId)
        .Number("locationId", storage.LocationId)
        .Quoted("NodeEmptierTrigger", storage.NodeEmptierTrigger)
        .Quoted("NodeFullTrigger", storage.NodeFullTrigger);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeAccessInfo& access) {
    FieldForm(stream)
        .Number("storageId", access.StorageId)
        .Quoted("name", access.Name)
        .Quoted("family", access.Family)
        .Quoted("user", access.User)
        .Secret("password", access.Password)
        .Quoted("host", access.Host)
        .Quoted("path", access.Path)
        .Quoted("gatewayHost", access.GatewayHost);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeStateInfo& state) {
    FieldForm(stream)
        .Flags("state", state.State)
        .Number("usedStorage", state.UsedStorage)
        .Number("totalStorage", state.TotalStorage)
        .Number("privilegedStorage", state.PrivilegedStorage);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeInfo& node) {
    FieldForm form(stream);
    form.Number("id", node.Id)
        .Number("locationId", node.LocationId)
        .Number("activeAccounts", node.ActiveAccounts)
        .Number("totalAccounts", node.TotalAccounts);
    form.Open("commonInfo") << node.CommonInfo << ' ';
    form.Open("stateInfo") << node.StateInfo << ' ';
    return stream;
}

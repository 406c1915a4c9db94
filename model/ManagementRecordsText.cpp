// Text forms of the core management records.
#include "model/AccountInfo.h"
#include "model/AccountNodeInfo.h"
#include "model/RecordPrinter.h"
#include "model/StatisticsFields.h"
#include "model/StorageInfo.h"
#include "model/StorageNodeInfo.h"
#include "model/UserInfo.h"

std::ostream& operator<<(std::ostream& stream, const AccountInfo& account) {
    RecordPrinter(stream, "AccountInfo")
        .Field("Id", account.Id)
        .Field("Name", account.Name)
        .Field("NameAlias", account.NameAlias)
        .Secret("Password", account.Password)
        .Secret("Token", account.Token)
        .Field("Type", account.Type)
        .Field("PartnerId", account.PartnerId)
        .Field("ProductId", account.ProductId)
        .Field("LocationId", account.LocationId)
        .Field("CreationTime", account.CreationTime)
        .Field("ExpirationTime", account.ExpirationTime)
        .Field("ExpectedBackupSize", account.ExpectedBackupSize)
        .Field("Flags", account.Flags)
        .Field("Features", account.Features)
        .Field("StorageLocationId", account.StorageLocationId)
        .Field("RemovalTime", account.RemovalTime)
        .Field("AccountGroupId", account.AccountGroupId)
        .Field("OwnUserId", account.OwnUserId)
        .Field("StorageId", account.StorageId)
        .Field("ProfileId", account.ProfileId);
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
    RecordPrinter(stream, "AccountNodeInfo")
        .Field("Id", node.Id)
        .Field("AccountId", node.AccountId)
        .Field("StorageNodeId", node.StorageNodeId)
        .Field("StorageNodeGuid", node.StorageNodeGuid)
        .Field("NodeRole", node.NodeRole)
        .Field("Flags", node.Flags)
        .Field("Priority", node.Priority)
        .Field("ReservedStorage_Obsolete", node.ReservedStorage_Obsolete);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const UserInfo& user) {
    RecordPrinter(stream, "UserInfo")
        .Field("Id", user.Id)
        .Field("PartnerId", user.PartnerId)
        .Field("Name", user.Name)
        .Secret("Password", user.Password)
        .Field("RoleId", user.RoleId)
        .Field("ContactPersonId", user.ContactPersonId)
        .Field("DoubleCheckStatus", user.DoubleCheckStatus)
        .Field("DoubleCheckedUserGuid", user.DoubleCheckedUserGuid)
        .Field("DoubleCheckDeviceInfo", user.DoubleCheckDeviceInfo)
        .Field("EmailAddress", user.EmailAddress)
        .Field("Flags", user.Flags)
        .Field("FirstLoginTime", user.FirstLoginTime)
        .Field("LastLoginTime", user.LastLoginTime)
        .Field("FirstName", user.FirstName)
        .Field("FullName", user.FullName)
        .Field("Title", user.Title)
        .Field("PhoneNumber", user.PhoneNumber);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageInfo& storage) {
    RecordPrinter(stream, "StorageInfo")
        .Field("Id", storage.Id)
        .Field("Name", storage.Name)
        .Field("PartnerId", storage.PartnerId)
        .Field("LocationId", storage.LocationId)
        .Field("NodeFullTrigger", storage.NodeFullTrigger)
        .Field("NodeEmptierTrigger", storage.NodeEmptierTrigger);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeAccessInfo& access) {
    RecordPrinter(stream, "StorageNodeAccessInfo")
        .Field("StorageId", access.StorageId)
        .Field("Name", access.Name)
        .Field("Family", access.Family)
        .Field("User", access.User)
        .Secret("Password", access.Password)
        .Field("Host", access.Host)
        .Field("Path", access.Path)
        .Field("GatewayHost", access.GatewayHost)
        .Field("HttpGatewayHost", access.HttpGatewayHost);
    return stream;
}

std::ostream& operator<<(std::ostream& stream, const StorageNodeInfo& node) {
    RecordPrinter printer(stream, "StorageNodeInfo");
    printer.Field("Id", node.Id)
        .Field("LocationId", node.LocationId)
        .Field("ActiveAccounts", node.ActiveAccounts)
        .Field("TotalAccounts", node.TotalAccounts)
        .Field("CommonInfo", node.CommonInfo)
        .Field("State", node.StateInfo.State)
        .Field("UsedStorage", node.StateInfo.UsedStorage)
        .Field("TotalStorage", node.StateInfo.TotalStorage)
        .Field("PrivilegedStorage", node.StateInfo.PrivilegedStorage)
        .Field("Mode", node.ModeInfo.Mode)
        .Field("ModeMessage", node.ModeInfo.Message);
    return stream;
}

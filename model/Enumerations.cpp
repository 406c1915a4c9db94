#include "model/Enumerations.h"

#include "model/EnumText.h"

namespace {

const char kUndefinedRole[] = "!\"Undefined node role\"";
const char kUndefinedIntention[] = "!\"Undefined intention type.\"";

const EnumText<ManagementProtocol::Enum>& ProtocolText() {
    static const EnumText<ManagementProtocol::Enum> table{
        {ManagementProtocol::Soap, "Soap"},
        {ManagementProtocol::Json, "Json"},
    };
    return table;
}

const EnumText<StorageNodeRole::Enum>& RoleText() {
    static const EnumText<StorageNodeRole::Enum> table{
        {StorageNodeRole::Home, "Home"},
        {StorageNodeRole::Cabs, "Cabs"},
        {StorageNodeRole::Reserve, "Reserve"},
        {StorageNodeRole::Temporary, "Temporary"},
    };
    return table;
}

const EnumText<StorageNodeIntention::Enum>& IntentionText() {
    static const EnumText<StorageNodeIntention::Enum> table{
        {StorageNodeIntention::InstallStarted, "InstallStarted"},
        {StorageNodeIntention::InstallSucceeded, "InstallSucceeded"},
        {StorageNodeIntention::InstallFailed, "InstallFailed"},
        {StorageNodeIntention::UpdateStarted, "UpdateStarted"},
        {StorageNodeIntention::UpdateSucceeded, "UpdateSucceeded"},
        {StorageNodeIntention::UpdateFailed, "UpdateFailed"},
        {StorageNodeIntention::AutoupdateStarted, "AutoupdateStarted"},
        {StorageNodeIntention::AutoupdateSucceeded, "AutoupdateSucceeded"},
        {StorageNodeIntention::AutoupdateFailed, "AutoupdateFailed"},
    };
    return table;
}

const char kOnline[] = "Online";
const char kOffline[] = "Offline";

}  // namespace

std::string ManagementProtocol::ToString(Enum protocol) {
    return ProtocolText().ToTextOrThrow(
        protocol, "ManagementProtocol::ToString: invalid ManagementProtocol::Enum value.");
}

StorageNodeStateSet StorageNodeStateFromString(const std::string& text) {
    StorageNodeStateSet state;
    if (text == kOnline) {
        return state.Set(StorageNodeState::Online);
    }
    if (text == kOffline) {
        return state;
    }
    ThrowSpecificException105(MessageStream()
                              << "Cannot convert storage node state from string '" << text << "'");
}

std::string StorageNodeStateToString(const StorageNodeStateSet& state) {
    return state.Test(StorageNodeState::Online) ? kOnline : kOffline;
}

std::string StorageNodeRoleToString(StorageNodeRole::Enum role) {
    return RoleText().ToText(role, kUndefinedRole);
}

StorageNodeIntention::Enum StorageNodeIntentionFromString(const std::string& text) {
    return IntentionText().FromText(text, StorageNodeIntention::Undefined, kUndefinedIntention);
}

std::string StorageNodeIntentionToString(StorageNodeIntention::Enum intention) {
    return IntentionText().ToText(intention, kUndefinedIntention);
}

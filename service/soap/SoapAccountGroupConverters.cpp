/*
 * Converts account groups to and from their SOAP records, and validates an account-node record
 * before converting it for sending. Optional members travel as pointers held by the soap context
 * and are omitted when absent. An out-of-range node role is refused before any member is filled.
 */
#include "service/soap/SoapAccountGroupConverters.h"

#include <new>

#include "base/Exception.h"
#include "service/soap/SoapClientContext.h"

namespace {

// Returns nullptr for an absent value. A present value is copied into context memory, and
// bad_alloc is thrown if the allocation fails.
template <typename Wire, typename Value>
Wire* AccountGroupWireValue(const OptionalValue<Value>& value, struct soap* context) {
    if (!value.IsPresent()) return nullptr;
    auto* wire = static_cast<Wire*>(soap_malloc(context, sizeof(Wire)));
    if (wire == nullptr) throw std::bad_alloc();
    *wire = static_cast<Wire>(value.Value());
    return wire;
}

}  // namespace

AccountGroupInfo AccountGroupInfoFromSoap(const mansvc_13_5_1__AccountGroupInfo& wire) {
    AccountGroupInfo group;
    if (wire.id != nullptr) group.Id = *wire.id;
    // A present wire name is wrapped with OptionalNonEmptyString before it is stored.
    if (wire.name != nullptr) group.Name = OptionalNonEmptyString(*wire.name);
    if (wire.partnerId != nullptr) group.PartnerId = *wire.partnerId;
    return group;
}

mansvc_13_5_1__AccountGroupInfo AccountGroupInfoToSoap(const AccountGroupInfo& group, struct soap* context) {
    mansvc_13_5_1__AccountGroupInfo wire;
    wire.id = AccountGroupWireValue<common__Id>(group.Id, context);
    // A name that is absent, or present but not specified, leaves the wire name unset.
    if (group.Name.IsPresent() && group.Name.Value().IsSpecified()) {
        wire.name = SoapClientContext::NewSoapText(context, group.Name.Value().Get());
    }
    wire.partnerId = AccountGroupWireValue<common__Id>(group.PartnerId, context);
    return wire;
}

mansvc_17_5_0__AccountNodeInfo AccountNodeInfoToSoap(const AccountNodeInfo& node, struct soap* context) {
    // Accepts only roles from Home through Temporary inclusive, so the check depends on the enum's
    // declared order. The message quotes the rejected role.
    if (node.NodeRole < StorageNodeRole::Home || node.NodeRole > StorageNodeRole::Temporary) {
        ThrowSpecificException105(MessageStream() << "AddAccountNode: invalid node role \"" << node.NodeRole << "\".");
    }
    mansvc_17_5_0__AccountNodeInfo wire;
    wire.accountId = node.AccountId;
    wire.storageNodeId = node.StorageNodeId;
    // An empty GUID is omitted rather than sent as empty text.
    if (!node.StorageNodeGuid.empty())
        wire.storageNodeGuid = SoapClientContext::NewSoapText(context, node.StorageNodeGuid);
    wire.nodeRole = StorageNodeRoleToString(node.NodeRole);
    wire.isLocked = node.IsLocked();
    wire.priority = AccountGroupWireValue<int>(node.Priority, context);
    wire.reservedStorage = AccountGroupWireValue<common__Size>(node.ReservedStorage_Obsolete, context);
    return wire;
}

/*
 * Wraps another storage-node persistency and changes only the password on the way through.
 * InsertStorageNode, AddStorageNode and ModifyStorageNode hand the wrapped store a copy whose
 * password is encrypted with the built-in key. GetStorageNodeInfo, GetStorageNodeInfoByName and
 * the three enumerations decrypt what comes back. RemoveStorageNode and ModifyNodeAccounts pass
 * straight through. So the wrapped store is given encrypted passwords, and callers get decrypted
 * ones.
 */
#include "persistency/sql/StorageNodePersistencyEncodingDecorator.h"

#include <utility>

#include "core/logging/StoredSecrets.h"

namespace {

using PasswordTransform = std::string (*)(const std::string&);

// An absent password stays absent and the transform is not called, so a ModifyStorageNode without
// a password keeps the stored one. A present password is replaced by the transform's output.
void TransformNodePassword(StorageNodeInfo& node, PasswordTransform transform) {
    NameText& password = node.CommonInfo.Password;
    if (password.IsPresent()) password = OptionalNonEmptyString(transform(GetText(password)));
}

// Works on a copy because the caller's record is const and must keep its plain-text password.
StorageNodeInfo EncodedNodeCopy(const StorageNodeInfo& node) {
    StorageNodeInfo copy = node;
    TransformNodePassword(copy, EncryptWithBuiltInKey);
    return copy;
}

// Takes the record by value, so the decrypted password is written into the returned object without
// another copy.
StorageNodeInfo DecodedNode(StorageNodeInfo node) {
    TransformNodePassword(node, DecryptWithBuiltInKey);
    return node;
}

// Decodes each record the wrapped iterator yields, in place.
class TransformingEnumerator : public IForwardIterator<StorageNodeInfo> {
public:
    explicit TransformingEnumerator(std::unique_ptr<IForwardIterator<StorageNodeInfo>> wrapped)
        : m_wrapped(std::move(wrapped)) {}

    // Decrypts only after the wrapped iterator yields a row; at the end it returns false without
    // touching the password.
    bool Next(StorageNodeInfo& node) override {
        if (!m_wrapped->Next(node)) return false;
        TransformNodePassword(node, DecryptWithBuiltInKey);
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<StorageNodeInfo>> m_wrapped;
};

// The returned iterator owns the wrapped one, so the underlying enumeration lives as long as the
// caller keeps the result.
IStorageNodePersistency::StorageNodeIterator DecodingNodes(IStorageNodePersistency::StorageNodeIterator wrapped) {
    return std::make_unique<TransformingEnumerator>(std::move(wrapped));
}

}  // namespace

StorageNodePersistencyEncodingDecorator::StorageNodePersistencyEncodingDecorator(
    std::unique_ptr<IStorageNodePersistency> wrapped)
    : m_wrapped(std::move(wrapped)) {}

void StorageNodePersistencyEncodingDecorator::InsertStorageNode(const StorageNodeInfo& node) {
    m_wrapped->InsertStorageNode(EncodedNodeCopy(node));
}

int32_t StorageNodePersistencyEncodingDecorator::AddStorageNode(const StorageNodeInfo& node) {
    return m_wrapped->AddStorageNode(EncodedNodeCopy(node));
}

void StorageNodePersistencyEncodingDecorator::RemoveStorageNode(int32_t id) { m_wrapped->RemoveStorageNode(id); }

void StorageNodePersistencyEncodingDecorator::ModifyStorageNode(const StorageNodeInfo& node) {
    m_wrapped->ModifyStorageNode(EncodedNodeCopy(node));
}

StorageNodeInfo StorageNodePersistencyEncodingDecorator::GetStorageNodeInfo(int32_t id) {
    return DecodedNode(m_wrapped->GetStorageNodeInfo(id));
}

StorageNodeInfo StorageNodePersistencyEncodingDecorator::GetStorageNodeInfoByName(int32_t storageId,
                                                                                 const std::string& name) {
    return DecodedNode(m_wrapped->GetStorageNodeInfoByName(storageId, name));
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyEncodingDecorator::EnumerateStorageNodes(
    int32_t storageId) {
    return DecodingNodes(m_wrapped->EnumerateStorageNodes(storageId));
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyEncodingDecorator::EnumerateStorageNodesByLocation(
    int32_t locationId) {
    return DecodingNodes(m_wrapped->EnumerateStorageNodesByLocation(locationId));
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyEncodingDecorator::EnumerateAllStorageNodes() {
    return DecodingNodes(m_wrapped->EnumerateAllStorageNodes());
}

void StorageNodePersistencyEncodingDecorator::ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                                                                 NodeAccountScope::Enum scope) {
    m_wrapped->ModifyNodeAccounts(id, operation, scope);
}

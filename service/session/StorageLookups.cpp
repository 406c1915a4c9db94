#include "service/session/StorageLookups.h"

#include "base/Exception.h"

namespace {

bool HasName(const NameText& name, const std::string& wanted) {
    return name.IsPresent() && name.Value().IsSpecified() && name.Value().Get() == wanted;
}

}  // namespace

int32_t FindStorageByName(IForwardIterator<StorageInfo>& storages, const std::string& name) {
    StorageInfo storage;
    while (storages.Next(storage)) {
        // A storage without a name is not a match, rather than a failure of
        // the whole look-up.
        if (name.empty() || HasName(storage.Name, name)) return storage.Id.Value();
    }
    throw Exception("Storage \"" + name + "\" not found", 101);
}

int32_t FindStorageNodeByName(IForwardIterator<StorageNodeInfo>& storageNodes, const std::string& name) {
    StorageNodeInfo node;
    while (storageNodes.Next(node)) {
        if (HasName(node.CommonInfo.Name, name)) return node.Id.Value();
    }
    throw Exception("Storage node \"" + name + "\" not found", 101);
}

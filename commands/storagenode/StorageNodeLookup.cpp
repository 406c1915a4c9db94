#include "commands/storagenode/StorageNodeLookup.h"

#include "core/logging/AssertionHook.h"
#include "model/VisaInfo.h"
#include "service/session/StorageLookups.h"

namespace cloud {

StorageNodeIds FindStorageNodeIds(ISoapManagementServiceSession& session, const std::string& storageName,
                                  const std::string& nodeName) {
    const int32_t partnerId = ParseVisa(session.GetCurrentVisa()).PartnerId;
    auto storages = session.EnumerateStorages(partnerId);
    const int32_t storageId = FindStorageByName(*storages, storageName);
    QUINDLE_ASSERT(storageId > 0);
    auto nodes = session.EnumerateStorageNodes(storageId);
    const int32_t storageNodeId = FindStorageNodeByName(*nodes, nodeName);
    QUINDLE_ASSERT(storageNodeId > 0);
    return StorageNodeIds{storageId, storageNodeId};
}

}  // namespace cloud

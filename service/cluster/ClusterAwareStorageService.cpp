#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IStorageService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddStorage(const StorageInfo& storageInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddStorage", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).AddStorage(storageInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveStorage(int32_t storageId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveStorage", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).RemoveStorage(storageId);
                       });
}

StorageInfo ClusterAwareSoapManagementServiceSession::GetStorageInfo(int32_t storageId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageInfo(storageId);
                       });
}

std::unique_ptr<IForwardIterator<StorageInfo>> ClusterAwareSoapManagementServiceSession::EnumerateStorages(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorages", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorages(partnerId);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddStorageNode", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).AddStorageNode(storageNodeInfo);
                       });
}

std::unique_ptr<IForwardIterator<StorageNodeInfo>> ClusterAwareSoapManagementServiceSession::EnumerateStorageNodes(
    int32_t storageId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateStorageNodes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).EnumerateStorageNodes(storageId);
                       });
}

StorageNodeInfo ClusterAwareSoapManagementServiceSession::GetStorageNodeInfo(int32_t storageNodeId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetStorageNodeInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).GetStorageNodeInfo(storageNodeId);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNode(int32_t storageNodeId,
                                                                 const StorageNodeAccessInfo& updateWith) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNode", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNode(storageNodeId, updateWith);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNodeState(
    int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNodeState", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNodeState(storageNodeId,
                                                                                             storageNodeStateInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateStorageNodeMode(int32_t storageNodeId,
                                                                     const StorageNodeModeInfo& storageNodeModeInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateStorageNodeMode", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStorageService&>(node).UpdateStorageNodeMode(storageNodeId,
                                                                                            storageNodeModeInfo);
                       });
}

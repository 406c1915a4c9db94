/*
 * Sends the custom-column operations of ClusterAwareSoapManagementServiceSession through
 * CallOnNodes. Each method hands CallOnNodes three things: its own qualified name as a label, a
 * SoapCallKind of Reading or Changing, and a lambda. The lambda views the supplied node session as
 * ICustomColumnService and repeats the same call with the same arguments. Whatever the lambda
 * returns is returned here unchanged.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// ICustomColumnService: every operation forwarded to the current node.

CustomColumnInfo ClusterAwareSoapManagementServiceSession::GetCustomColumnInfoById(int32_t customColumnId) {
    // The lambda captures customColumnId by reference, so it reads the caller's argument whenever
    // CallOnNodes invokes it; the CustomColumnInfo it gets back becomes this method's result.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetCustomColumnInfoById", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).GetCustomColumnInfoById(customColumnId);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddCustomColumn(const CustomColumnInfo& customColumn) {
    // Like Modify, Remove and UpdateAccountCustomColumnValues in this file, the add passes
    // SoapCallKind::Changing; the int32_t the node returns is handed back unchanged.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddCustomColumn", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).AddCustomColumn(customColumn);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyCustomColumn(const CustomColumnInfo& customColumn) {
    // Returning a void call expression is legal C++, so this form compiles only while CallOnNodes
    // yields void for a lambda that returns void.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyCustomColumn", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).ModifyCustomColumn(customColumn);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveCustomColumn(int32_t customColumnId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveCustomColumn", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).RemoveCustomColumn(customColumnId);
                       });
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> ClusterAwareSoapManagementServiceSession::EnumerateCustomColumns(
    int32_t partnerId) {
    // The node produces the iterator, and the std::unique_ptr is moved out to the caller, who then
    // owns it and walks the columns for partnerId.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateCustomColumns", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).EnumerateCustomColumns(partnerId);
                       });
}

CustomColumnValues ClusterAwareSoapManagementServiceSession::GetAccountCustomColumnValues(int32_t accountId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAccountCustomColumnValues", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).GetAccountCustomColumnValues(accountId);
                       });
}

void ClusterAwareSoapManagementServiceSession::UpdateAccountCustomColumnValues(int32_t accountId,
                                                                               const CustomColumnValues& values) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UpdateAccountCustomColumnValues",
                       SoapCallKind::Changing, [&](ISoapManagementServiceSession& node) {
                           return static_cast<ICustomColumnService&>(node).UpdateAccountCustomColumnValues(accountId,
                                                                                                           values);
                       });
}

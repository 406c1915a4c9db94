/*
 * Implements the partner operations of the cluster-aware session by wrapping each one in a lambda
 * and handing it to CallOnNodes, together with an operation label and a call kind. Each lambda
 * captures the caller's arguments by reference and casts the node session to IPartnerService, so
 * that interface's method runs on the node. The node's return value becomes the method's result
 * unchanged. Calls marked Changing are the ones that IsNodeSwitchError is strict with after a
 * connection loss that may have reached the server. No state is kept here; each method reads only
 * its own arguments.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IPartnerService: every operation forwarded to the current node.

std::string ClusterAwareSoapManagementServiceSession::GetRootPartnerName() {
    // There are no arguments, so the lambda uses nothing it captures. The string comes back by
    // value from the node's call and is returned as is.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::GetRootPartnerName", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IPartnerService&>(node).GetRootPartnerName(); });
}

// name is captured by reference, not copied, so running the lambda on several nodes in turn costs
// no extra copies. The node's PartnerInfo is returned by value.
PartnerInfo ClusterAwareSoapManagementServiceSession::GetPartnerInfo(const std::string& name) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::GetPartnerInfo", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IPartnerService&>(node).GetPartnerInfo(name); });
}

// This is the same lookup as GetPartnerInfo but keyed by the numeric id. The id is passed to the
// node without any range check here.
PartnerInfo ClusterAwareSoapManagementServiceSession::GetPartnerInfoById(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerInfoById", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).GetPartnerInfoById(partnerId);
                       });
}

// The uid string is captured by reference and passed on as given. Any lookup rules for it live on
// the node.
PartnerInfo ClusterAwareSoapManagementServiceSession::GetPartnerInfoByUid(const std::string& partnerUid) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerInfoByUid", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).GetPartnerInfoByUid(partnerUid);
                       });
}

// This call is marked Changing. Under IsNodeSwitchError, a connection loss after the request may
// have arrived is not moved to another node, because the partner could otherwise be added twice.
// The int32_t result is whatever the node replies.
int32_t ClusterAwareSoapManagementServiceSession::AddPartner(const PartnerInfo& partnerInfo,
                                                             bool createDefaultAccount) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddPartner", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).AddPartner(partnerInfo, createDefaultAccount);
                       });
}

// resetPasswordUrl is an out parameter reached through the by-reference capture, so the node's
// call writes straight into the caller's string. If the lambda runs on more than one node, the
// last run's write is the one that stays.
int32_t ClusterAwareSoapManagementServiceSession::AddPartnerEx(const PartnerInfo& partnerInfo,
                                                               bool createDefaultAccount,
                                                               std::string& resetPasswordUrl) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddPartnerEx", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).AddPartnerEx(partnerInfo, createDefaultAccount,
                                                                                   resetPasswordUrl);
                       });
}

// In C++ a void method may return a void expression, which lets this method keep the same return
// CallOnNodes form as the others. The flag is forwarded unchanged.
void ClusterAwareSoapManagementServiceSession::ModifyPartner(const PartnerInfo& partnerInfo,
                                                             bool forceRemoveCustomColumnValuesInOldScope) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyPartner", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).ModifyPartner(
                               partnerInfo, forceRemoveCustomColumnValuesInOldScope);
                       });
}

// This call is Changing, like AddPartner. By IsNodeSwitchError's rule, a stalled removal that may
// have arrived is not repeated on another node.
void ClusterAwareSoapManagementServiceSession::RemovePartner(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemovePartner", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).RemovePartner(partnerId);
                       });
}

// This call is Changing. action and reason pass through untouched, and the int32_t result is the
// node's own reply, which this layer neither checks nor maps.
int32_t ClusterAwareSoapManagementServiceSession::ChangePartnerState(int32_t partnerId, PartnerAction::Enum action,
                                                                     const std::string& reason) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ChangePartnerState", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).ChangePartnerState(partnerId, action, reason);
                       });
}

// The iterator is built by the node's session and handed back as is. Reading it happens after
// CallOnNodes has returned, so stepping through it lies outside any node switching done for this
// call.
std::unique_ptr<IForwardIterator<PartnerStateTransitionInfo>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerStateTransitions() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerStateTransitions",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnerStateTransitions();
                       });
}

// All five arguments, including childrenLimit and both filters, go to the node untouched. No limit
// or filter is applied in this layer.
PartnerTreeNode ClusterAwareSoapManagementServiceSession::GetPartnerTree(int32_t partnerId,
                                                                         const PartnerFieldSet& fields,
                                                                         const std::string& filter,
                                                                         int32_t childrenLimit,
                                                                         const PartnerFilter& partnerFilter) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerTree", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).GetPartnerTree(partnerId, fields, filter,
                                                                                     childrenLimit, partnerFilter);
                       });
}

// This returns one PartnerTreeNode by value, not an iterator like the other Enumerate methods.
// range and partnerFilter are forwarded as given.
PartnerTreeNode ClusterAwareSoapManagementServiceSession::EnumerateChildPartners(int32_t partnerId,
                                                                                 const PartnerFieldSet& fields,
                                                                                 const ListRange& range,
                                                                                 const PartnerFilter& partnerFilter) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateChildPartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateChildPartners(partnerId, fields, range,
                                                                                             partnerFilter);
                       });
}

// startTime and endTime are passed as given. This layer makes no check that startTime comes before
// endTime.
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerStatesByPeriod",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnerStatesByPeriod(startTime,
                                                                                                     endTime);
                       });
}

// It takes the same arguments and returns the same record type as EnumeratePartnerStatesByPeriod;
// only the node method differs. Any narrowing to unique states therefore happens on the node.
std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
ClusterAwareSoapManagementServiceSession::EnumerateUniquePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUniquePartnerStatesByPeriod",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateUniquePartnerStatesByPeriod(startTime,
                                                                                                           endTime);
                       });
}

// Whether the listing descends below parentPartnerId is decided on the node from fetchRecursively.
// fields is forwarded by reference.
std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumeratePartners(
    int32_t parentPartnerId, bool fetchRecursively, const PartnerFieldSet& fields) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartners(parentPartnerId,
                                                                                        fetchRecursively, fields);
                       });
}

// Nothing is cached here, so each call asks a node afresh for the ancestors of partnerId.
std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumerateAncestorPartners(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAncestorPartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateAncestorPartners(partnerId);
                       });
}

// This mirrors EnumeratePartners, but takes a point in time instead of a field set. time is
// forwarded unchanged.
std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumeratePartnersAtTime(
    int32_t parentPartnerId, bool fetchRecursively, UnixTime time) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnersAtTime", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnersAtTime(parentPartnerId,
                                                                                              fetchRecursively, time);
                       });
}

// The history iterator is produced on the node. fields is forwarded as is and limits nothing in
// this layer.
std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> ClusterAwareSoapManagementServiceSession::GetPartnerInfoHistory(
    int32_t partnerId, const PartnerFieldSet& fields) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerInfoHistory", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).GetPartnerInfoHistory(partnerId, fields);
                       });
}

// Only partnerId is passed on. The void result means the caller learns of a failure only through
// an exception.
void ClusterAwareSoapManagementServiceSession::ResetFeaturesRestrictions(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ResetFeaturesRestrictions", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).ResetFeaturesRestrictions(partnerId);
                       });
}

// partnerProperty is captured by reference and sent whole to the node.
void ClusterAwareSoapManagementServiceSession::RegisterExternalPartnerProperty(
    const RegisterPartnerProperty& partnerProperty) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RegisterExternalPartnerProperty",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).RegisterExternalPartnerProperty(partnerProperty);
                       });
}

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateRemovedPartners(int32_t parentPartnerId, UnixTime startTime,
                                                                   UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateRemovedPartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateRemovedPartners(parentPartnerId,
                                                                                               startTime, endTime);
                       });
}

// The regenerated uid is the node's string, returned by value.
std::string ClusterAwareSoapManagementServiceSession::RegeneratePartnerUid(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RegeneratePartnerUid", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).RegeneratePartnerUid(partnerId);
                       });
}

// The bool comes straight from the node. This layer adds no default answer for ids the node does
// not know.
bool ClusterAwareSoapManagementServiceSession::IsDoubleCheckAvailable(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::IsDoubleCheckAvailable", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).IsDoubleCheckAvailable(partnerId);
                       });
}

// This works like IsDoubleCheckAvailable: one id goes in, and the node's bool comes out unchanged.
bool ClusterAwareSoapManagementServiceSession::IsDirectDebtorPartner(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::IsDirectDebtorPartner", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).IsDirectDebtorPartner(partnerId);
                       });
}

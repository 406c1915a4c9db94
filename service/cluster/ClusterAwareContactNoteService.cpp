#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IContactNoteService: every operation forwarded to the current node.

ContactNoteInfo ClusterAwareSoapManagementServiceSession::GetContactNoteInfo(int32_t contactNoteId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetContactNoteInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).GetContactNoteInfo(contactNoteId);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddContactNote(const ContactNoteInfo& contactNoteInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddContactNote", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).AddContactNote(contactNoteInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyContactNote(const ContactNoteInfo& contactNoteInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyContactNote", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).ModifyContactNote(contactNoteInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveContactNote(int32_t contactNoteId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveContactNote", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).RemoveContactNote(contactNoteId);
                       });
}

std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateContactNotes(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateContactNotes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).EnumerateContactNotes(partnerId);
                       });
}

LastContactNotes ClusterAwareSoapManagementServiceSession::EnumerateLastContactNotes(
    const std::set<int32_t>& partners) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateLastContactNotes", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactNoteService&>(node).EnumerateLastContactNotes(partners);
                       });
}

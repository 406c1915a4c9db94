#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IContactPersonService: every operation forwarded to the current node.

ContactPersonInfo ClusterAwareSoapManagementServiceSession::GetContactPersonInfoById(int32_t contactPersonId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetContactPersonInfoById", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).GetContactPersonInfoById(contactPersonId);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddContactPerson(const ContactPersonInfo& contactPersonInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddContactPerson", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).AddContactPerson(contactPersonInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyContactPerson(const ContactPersonInfo& contactPersonInfo) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyContactPerson", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).ModifyContactPerson(contactPersonInfo);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveContactPerson(int32_t contactPersonId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveContactPerson", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).RemoveContactPerson(contactPersonId);
                       });
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> ClusterAwareSoapManagementServiceSession::EnumerateContactPersons(
    const std::set<int32_t>& partnerIds) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateContactPersons", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).EnumerateContactPersons(partnerIds);
                       });
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateBillingContactPersons(int32_t parentPartnerId,
                                                                         PartnerDepth::Enum depth) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateBillingContactPersons",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).EnumerateBillingContactPersons(
                               parentPartnerId, depth);
                       });
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAllContactPersons(int32_t rootPartnerId,
                                                                     const ContactPersonTypeSet& contactPersonTypes,
                                                                     bool applyMailingOption) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllContactPersons", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IContactPersonService&>(node).EnumerateAllContactPersons(
                               rootPartnerId, contactPersonTypes, applyMailingOption);
                       });
}

#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

ContactPersonInfo SoapManagementServiceSession::GetContactPersonInfoById(int32_t /*contactPersonId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetContactPersonInfoById");
}

int32_t SoapManagementServiceSession::AddContactPerson(const ContactPersonInfo& /*contactPersonInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddContactPerson");
}

void SoapManagementServiceSession::ModifyContactPerson(const ContactPersonInfo& /*contactPersonInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyContactPerson");
}

void SoapManagementServiceSession::RemoveContactPerson(int32_t /*contactPersonId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveContactPerson");
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateContactPersons(
    const std::set<int32_t>& /*partnerIds*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateContactPersons");
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateBillingContactPersons(
    int32_t /*parentPartnerId*/, PartnerDepth::Enum /*depth*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateBillingContactPersons");
}

std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateAllContactPersons(
    int32_t /*rootPartnerId*/, const ContactPersonTypeSet& /*contactPersonTypes*/, bool /*applyMailingOption*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllContactPersons");
}

ContactNoteInfo SoapManagementServiceSession::GetContactNoteInfo(int32_t /*contactNoteId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetContactNoteInfo");
}

int32_t SoapManagementServiceSession::AddContactNote(const ContactNoteInfo& /*contactNoteInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddContactNote");
}

void SoapManagementServiceSession::ModifyContactNote(const ContactNoteInfo& /*contactNoteInfo*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyContactNote");
}

void SoapManagementServiceSession::RemoveContactNote(int32_t /*contactNoteId*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveContactNote");
}

std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>> SoapManagementServiceSession::EnumerateContactNotes(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateContactNotes");
}

LastContactNotes SoapManagementServiceSession::EnumerateLastContactNotes(const std::set<int32_t>& /*partners*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateLastContactNotes");
}

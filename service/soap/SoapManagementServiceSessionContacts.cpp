/*
 * Adds, reads, changes, removes and lists a partner's contact persons and contact notes over the
 * management service. Single-item methods make one MakeSoapCall with a fresh context and convert
 * the reply before returning, since the request, response and context are all locals. The listings
 * pass the context, the request, the proxy lambda, an accessor for the reply's array and a
 * per-item converter to SoapSessionList, which returns the iterator. EnumerateLastContactNotes
 * instead collects every note into a map at once. Proxy lambdas take auto parameters, so
 * MakeSoapCall deduces the wire types from the request and response passed to it.
 */
#include "service/soap/SoapContactConverters.h"
#include "service/soap/SoapContactNoteConverters.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapSessionListSupport.h"
#include "service/soap/SoapWireValueSupport.h"

// Returns the converted person only when the call succeeds; any failure the handlers do not absorb
// propagates out of MakeSoapCall.
ContactPersonInfo SoapManagementServiceSession::GetContactPersonInfoById(int32_t contactPersonId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetContactPersonInfoByIdRequest request;
    request.contactPersonId = contactPersonId;
    mansvc_13_2_0__GetContactPersonInfoByIdResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetContactPersonInfoById(r, s); },
        "GetContactPersonInfoById", SoapCallKind::Reading, &request, response);
    return ContactPersonInfoFromSoap(response.contactPersonInfo);
}

// Returns the id the service put in the reply; the caller's contactPersonInfo is const and is not
// updated with it.
int32_t SoapManagementServiceSession::AddContactPerson(const ContactPersonInfo& contactPersonInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__AddContactPersonRequest request;
    request.contactPersonInfo = ContactPersonInfoToSoap(contactPersonInfo, context.get());
    mansvc__AddContactPersonResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddContactPerson(r, s); },
        "AddContactPerson", SoapCallKind::Changing, &request, response);
    return response.contactPersonId;
}

// Sends the whole converted person; the reply is the shared empty response, so nothing comes back
// to check.
void SoapManagementServiceSession::ModifyContactPerson(const ContactPersonInfo& contactPersonInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__ModifyContactPersonRequest request;
    request.contactPersonInfo = ContactPersonInfoToSoap(contactPersonInfo, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyContactPerson(r, s); },
        "ModifyContactPerson", SoapCallKind::Changing, &request, response);
}

// Changing, like the other writes here, so the failure handlers treat it as a state-altering call
// when they decide on a retry.
void SoapManagementServiceSession::RemoveContactPerson(int32_t contactPersonId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveContactPersonRequest request;
    request.contactPersonId = contactPersonId;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveContactPerson(r, s); },
        "RemoveContactPerson", SoapCallKind::Changing, &request, response);
}

namespace {

// The three listings answer with the same list.
template <typename Response>
const std::vector<mansvc_13_2_0__ContactPersonInfo>& ContactPersonItems(const Response& response) {
    // Any Response used here must have contactPersons.contactPersonInfo with this element type, or
    // the instantiation fails to compile.
    return response.contactPersons.contactPersonInfo;
}

}  // namespace

// partnerIds is a std::set, so the caller's ids reach the request without duplicates; an empty set
// sends a request with no ids.
std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateContactPersons(
    const std::set<int32_t>& partnerIds) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumerateContactPersonsRequest request;
    request.partnerId.insert(partnerIds.begin(), partnerIds.end());
    // No MakeSoapCall appears here; the proxy lambda and the operation name go to SoapSessionList
    // along with the context it now owns.
    return SoapSessionList<ContactPersonInfo, mansvc_13_2_0__EnumerateContactPersonsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateContactPersons(r, s); },
        "EnumerateContactPersons", &ContactPersonItems<mansvc_13_2_0__EnumerateContactPersonsResponse>,
        &ContactPersonInfoFromSoap);
}

// Lists billing contacts under parentPartnerId. The depth is mapped to the wire enum by
// SoapWireEnumToSoap, which is given FullyRecursive, ImmediateChildrenOnly and the label "partner
// depth".
std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateBillingContactPersons(
    int32_t parentPartnerId, PartnerDepth::Enum depth) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateBillingContactPersonsRequest request;
    request.parentPartnerId = parentPartnerId;
    request.depth = SoapWireEnumToSoap<mansvc__PartnerDepth>(depth, PartnerDepth::FullyRecursive,
                                                            PartnerDepth::ImmediateChildrenOnly, "partner depth");
    return SoapSessionList<ContactPersonInfo, mansvc_13_2_0__EnumerateBillingContactPersonsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateBillingContactPersons(r, s); },
        "EnumerateBillingContactPersons", &ContactPersonItems<mansvc_13_2_0__EnumerateBillingContactPersonsResponse>,
        &ContactPersonInfoFromSoap);
}

// rootPartnerId goes into the request's partnerId field, ContactPersonTypesToSoap writes the type
// set into request.types, and applyMailingOption goes into the wire field spelled
// applyMaillingOption.
std::unique_ptr<IForwardIterator<ContactPersonInfo>> SoapManagementServiceSession::EnumerateAllContactPersons(
    int32_t rootPartnerId, const ContactPersonTypeSet& contactPersonTypes, bool applyMailingOption) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_5_0__EnumerateAllContactPersonsRequest request;
    request.partnerId = rootPartnerId;
    ContactPersonTypesToSoap(contactPersonTypes, request.types);
    request.applyMaillingOption = applyMailingOption;
    return SoapSessionList<ContactPersonInfo, mansvc_13_5_0__EnumerateAllContactPersonsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateAllContactPersons(r, s); },
        "EnumerateAllContactPersons", &ContactPersonItems<mansvc_13_5_0__EnumerateAllContactPersonsResponse>,
        &ContactPersonInfoFromSoap);
}

// Same single-call shape as the person lookup, using the note wire types.
ContactNoteInfo SoapManagementServiceSession::GetContactNoteInfo(int32_t contactNoteId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetContactNoteInfoRequest request;
    request.contactNoteId = contactNoteId;
    mansvc__GetContactNoteInfoResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetContactNoteInfo(r, s); },
        "GetContactNoteInfo", SoapCallKind::Reading, &request, response);
    return ContactNoteInfoFromSoap(response.contactNoteInfo);
}

// Returns the new note's id from the reply; as in AddContactPerson, the converter is given the
// call's context.
int32_t SoapManagementServiceSession::AddContactNote(const ContactNoteInfo& contactNoteInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddContactNoteRequest request;
    request.contactNoteInfo = ContactNoteInfoToSoap(contactNoteInfo, context.get());
    mansvc__AddContactNoteResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddContactNote(r, s); },
        "AddContactNote", SoapCallKind::Changing, &request, response);
    return response.contactNoteId;
}

// The note writes use their own response types (ModifyContactNoteResponse,
// RemoveContactNoteResponse) rather than the shared mansvc__EmptyResponse that the person writes
// use.
void SoapManagementServiceSession::ModifyContactNote(const ContactNoteInfo& contactNoteInfo) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ModifyContactNoteRequest request;
    request.contactNoteInfo = ContactNoteInfoToSoap(contactNoteInfo, context.get());
    mansvc__ModifyContactNoteResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyContactNote(r, s); },
        "ModifyContactNote", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RemoveContactNote(int32_t contactNoteId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveContactNoteRequest request;
    request.contactNoteId = contactNoteId;
    mansvc__RemoveContactNoteResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveContactNote(r, s); },
        "RemoveContactNote", SoapCallKind::Changing, &request, response);
}

// Notes come back as detailed records, so the accessor and converter differ from the person
// listings; the accessor returns a reference into the reply.
std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>> SoapManagementServiceSession::EnumerateContactNotes(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateContactNotesRequest request;
    request.partnerId = partnerId;
    return SoapSessionList<DetailedContactNoteInfo, mansvc_13_2_1__EnumerateContactNotesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateContactNotes(r, s); },
        "EnumerateContactNotes",
        [](const mansvc_13_2_1__EnumerateContactNotesResponse& r) -> const auto& {
            return r.contactNotes.detailedContactNoteInfo;
        },
        &DetailedContactNoteInfoFromSoap);
}

// Asks for the last note of each partner in the set and builds the map in one pass; the set gives
// the request one entry per partner.
LastContactNotes SoapManagementServiceSession::EnumerateLastContactNotes(const std::set<int32_t>& partners) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateLastContactNotesRequest request;
    request.partnerSet.partners.assign(partners.begin(), partners.end());
    mansvc__EnumerateLastContactNotesResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateLastContactNotes(r, s); },
        "EnumerateLastContactNotes", SoapCallKind::Reading, &request, response);
    LastContactNotes notes;
    for (const mansvc__ContactNoteInfo& wire : response.contactNotes.contactNoteInfo) {
        ContactNoteInfo note = ContactNoteInfoFromSoap(wire);
        // The first note of a partner holds; a note without a partner is
        // kept under 0.
        const int32_t partnerId = note.PartnerId.IsPresent() ? note.PartnerId.Value() : 0;
        // Example: wire notes for partners 7, 7 and none give {7: first note, 0: third note}. A
        // real partner 0 and a note without a partner share key 0, and the earlier of the two is
        // kept.
        notes.emplace(partnerId, std::move(note));
    }
    return notes;
}

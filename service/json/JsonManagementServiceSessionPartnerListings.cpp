/*
 * Lists partners over JSON: state transitions, the partner tree, a page of children, flat partner
 * lists and one partner's history. Every call except the transitions starts from
 * PartnerListingParams, which pairs a partner id with the PartnerFieldSet written under "fields".
 * Each method then adds its own filter, limit, range or recursion flag before sending. Replies are
 * read either as one PartnerTreeNode or as a list of records.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/ListRangeJson.h"
#include "service/serialization/PackageAndInstallationJson.h"
#include "service/serialization/PartnerJson.h"
#include "service/serialization/PartnerListingJson.h"

using JsonSerialization::WriteMember;

namespace {

// Gives {key: id, "fields": ...}, where the caller picks the key, for example "parentPartnerId" in
// EnumeratePartners.
Json::Value PartnerListingParams(const char* key, int32_t id, const PartnerFieldSet& fields) {
    Json::Value params;
    WriteMember(id, key, params);
    JsonSerialization::WritePartnerFieldSet(fields, params["fields"]);
    return params;
}

}  // namespace

std::unique_ptr<IForwardIterator<ServiceRecordC>> JsonManagementServiceSession::EnumeratePartnerStateTransitions() {
    // Takes no argument, so the params are null.
    return JsonStub::ReadList<PartnerStateTransitionInfo>(
        JsonStub::Call(*this, "EnumeratePartnerStateTransitions", Json::Value()),
        &PartnerStateTransitionInfoJson::Read);
}

PartnerTreeNode JsonManagementServiceSession::GetPartnerTree(int32_t partnerId, const PartnerFieldSet& fields,
                                                             const std::string& filter, int32_t childrenLimit,
                                                             const PartnerFilter& partnerFilter) {
    // Tree params carry partnerId, fields, filter, childrenLimit and partnerFilter, and the reply
    // is read as a single root node.
    Json::Value params = PartnerListingParams("partnerId", partnerId, fields);
    WriteMember(filter, "filter", params);
    WriteMember(childrenLimit, "childrenLimit", params);
    PartnerFilterJson::Write(partnerFilter, params["partnerFilter"]);
    return JsonStub::ReadRecord<PartnerTreeNode>(JsonStub::Call(*this, "GetPartnerTree", params),
                                                 &PartnerTreeNodeJson::Read);
}

PartnerTreeNode JsonManagementServiceSession::EnumerateChildPartners(int32_t partnerId, const PartnerFieldSet& fields,
                                                                     const ListRange& range,
                                                                     const PartnerFilter& partnerFilter) {
    // Paging goes through ListRangeJson under "range". The result is one PartnerTreeNode rather
    // than a list.
    Json::Value params = PartnerListingParams("partnerId", partnerId, fields);
    ListRangeJson::Write(range, params["range"]);
    PartnerFilterJson::Write(partnerFilter, params["partnerFilter"]);
    return JsonStub::ReadRecord<PartnerTreeNode>(JsonStub::Call(*this, "EnumerateChildPartners", params),
                                                 &PartnerTreeNodeJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerInfo>> JsonManagementServiceSession::EnumeratePartners(
    int32_t parentPartnerId, bool fetchRecursively, const PartnerFieldSet& fields) {
    // The recursion flag is added beside the parent id and fields, and is written even when false.
    Json::Value params = PartnerListingParams("parentPartnerId", parentPartnerId, fields);
    WriteMember(fetchRecursively, "fetchRecursively", params);
    return JsonStub::ReadList<PartnerInfo>(JsonStub::Call(*this, "EnumeratePartners", params),
                                           &PartnerInfoJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> JsonManagementServiceSession::GetPartnerInfoHistory(
    int32_t partnerId, const PartnerFieldSet& fields) {
    // History records are read with PartnerInfoHistoryEntryJson into PartnerHistoryEntry values.
    return JsonStub::ReadList<PartnerHistoryEntry>(
        JsonStub::Call(*this, "GetPartnerInfoHistory", PartnerListingParams("partnerId", partnerId, fields)),
        &PartnerInfoHistoryEntryJson::Read);
}

/*
 * Forwards the audit and remote-installation queries to the session as named JSON requests and
 * returns each answer as a forward iterator of records. Audit actions come back in a detailed
 * form, and ReadListedAuditAction folds the extra names into the caller's AuditActionInfo. The
 * three type lists take no parameters and send a null params value.
 */
#include <utility>
#include <vector>

#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/AuditJson.h"
#include "service/serialization/PackageAndInstallationJson.h"

using JsonSerialization::WriteMember;

namespace {

// The service sends each action with the names it shows beside it; the
// caller's record keeps both.
void ReadListedAuditAction(const Json::Value& json, AuditActionInfo& action) {
    // Info is moved into action first and the names are copied over it afterwards; done the other
    // way round, the assignment of Info would overwrite the names just set.
    DetailedAuditActionInfo listed;
    DetailedAuditActionInfoJson::Read(json, listed);
    action = std::move(listed.Info);
    action.EntityPartnerName = std::move(listed.PartnerName);
    action.UserName = std::move(listed.UserName);
    action.EntityName = std::move(listed.EntityName);
    action.OperationName = std::move(listed.OperationName);
    action.ResultName = std::move(listed.ResultName);
}

}  // namespace

std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>>
JsonManagementServiceSession::EnumerateRemoteInstallationLocations(const std::set<int32_t>& puppetDeviceId) {
    // Ascending ids; an empty set goes out as null.
    Json::Value params;
    Json::Value& ids = params["puppetDeviceIds"];
    // The ids go out under the plural member name puppetDeviceIds, even though the parameter is
    // named puppetDeviceId.
    for (int32_t id : puppetDeviceId) ids.append(id);
    return JsonStub::ReadList<RemoteInstallationLocationInfo>(
        JsonStub::Call(*this, "EnumerateRemoteInstallationLocations", params),
        &RemoteInstallationLocationInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AuditActionInfo>> JsonManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& actionInfo, UnixTime from, UnixTime to, int32_t countLimit, bool includeAllSubPartners,
    bool reverseOrder) {
    Json::Value params;
    AuditActionInfoJson::Write(actionInfo, params["actionInfo"]);
    // The time bounds are sent as 64-bit counts of seconds taken from UnixTime; for example, a
    // from of one minute past the epoch goes out as 60.
    JsonSerialization::WriteInt64Member(from.Seconds(), "from", params);
    JsonSerialization::WriteInt64Member(to.Seconds(), "to", params);
    // countLimit and both flags are always sent as given, with no checks in this method.
    WriteMember(countLimit, "countLimit", params);
    WriteMember(includeAllSubPartners, "includeAllSubPartners", params);
    WriteMember(reverseOrder, "reverseOrder", params);
    // Each list entry is read through ReadListedAuditAction, so the detailed names end up in the
    // returned AuditActionInfo.
    return JsonStub::ReadList<AuditActionInfo>(JsonStub::Call(*this, "EnumerateAuditActions", params),
                                               &ReadListedAuditAction);
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionEntityTypes() {
    return JsonStub::ReadList<AuditActionEntityTypeInfo>(
        JsonStub::Call(*this, "EnumerateAuditActionEntityTypes", Json::Value()), &AuditActionEntityTypeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionOperationTypes() {
    return JsonStub::ReadList<AuditActionOperationTypeInfo>(
        JsonStub::Call(*this, "EnumerateAuditActionOperationTypes", Json::Value()),
        &AuditActionOperationTypeInfoJson::Read);
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionResultTypes() {
    return JsonStub::ReadList<AuditActionResultTypeInfo>(
        JsonStub::Call(*this, "EnumerateAuditActionResultTypes", Json::Value()), &AuditActionResultTypeInfoJson::Read);
}

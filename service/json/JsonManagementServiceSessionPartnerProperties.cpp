#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/PackageAndInstallationJson.h"
#include "service/serialization/PartnerPropertyInfoJson.h"

std::unique_ptr<IForwardIterator<Version>> JsonManagementServiceSession::EnumerateAllowedUpdatePackageVersions(
    int32_t partnerId) {
    Json::Value params;
    JsonSerialization::WriteMember(partnerId, "partnerId", params);
    // An element that is neither an object nor null fails the whole list
    // (105 naming "result"): skipping it would hide a malformed reply.
    return JsonStub::ReadList<Version>(JsonStub::Call(*this, "EnumerateAllowedUpdatePackageVersions", params),
                                       &UpdatePackageVersionJson::Read);
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> JsonManagementServiceSession::EnumeratePartnerProperties() {
    return JsonStub::ReadList<PartnerPropertyInfo>(JsonStub::Call(*this, "EnumeratePartnerProperties", Json::Value()),
                                                   &PartnerPropertyInfoJson::Read);
}

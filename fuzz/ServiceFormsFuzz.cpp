// Feeds arbitrary JSON to the readers of the management service's forms:
// users, jobs, locations, notification rules, audit actions, view
// deliveries and the effective environment. A reader may refuse its input
// only with an exception; a record it accepted must be written and read
// back to the same record.
#include <json/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "service/serialization/AuditJson.h"
#include "service/serialization/EnvironmentJson.h"
#include "service/serialization/JobJson.h"
#include "service/serialization/LocationJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/PackageAndInstallationJson.h"
#include "service/serialization/UserJson.h"
#include "service/serialization/ViewDeliveryJson.h"

namespace {

// Reads, writes and reads again; the two records must agree.
template <typename Record, typename Read, typename Write>
void RoundTrip(const Json::Value& json, Read read, Write write) {
    Record first;
    try {
        read(json, first);
    } catch (const std::exception&) {
        return;
    }
    Json::Value written;
    try {
        write(first, written);
    } catch (const std::exception&) {
        return;  // values the wire cannot carry are refused, never cut
    }
    Record second;
    read(written, second);
    if (!(first == second)) std::abort();
}

template <typename Record, typename Read>
void ReadOnly(const Json::Value& json, Read read) {
    Record record;
    try {
        read(json, record);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value json;
    std::string errors;
    const char* begin = reinterpret_cast<const char*>(data);
    try {
        // jsoncpp throws rather than recursing past its depth limit.
        if (!reader->parse(begin, begin + size, &json, &errors)) return 0;
    } catch (const std::exception&) {
        return 0;
    }

    RoundTrip<UserInfo>(json, UserInfoJson::Read, UserInfoJson::Write);
    RoundTrip<JobSpecification>(json, JobSpecificationJson::Read, JobSpecificationJson::Write);
    RoundTrip<CustomColumnInfo>(json, CustomColumnInfoJson::Read, CustomColumnInfoJson::Write);
    RoundTrip<LocationInfo>(json, LocationInfoJson::Read, LocationInfoJson::Write);
    RoundTrip<RegionInfo>(json, RegionInfoJson::Read, RegionInfoJson::Write);
    RoundTrip<NotificationRule>(json, NotificationRuleJson::Read, NotificationRuleJson::Write);
    RoundTrip<NotificationTemplate>(json, NotificationTemplateJson::Read, NotificationTemplateJson::Write);
    RoundTrip<NotificationTransport>(json, NotificationTransportJson::Read, NotificationTransportJson::Write);
    RoundTrip<AuditActionInfo>(json, AuditActionInfoJson::Read, AuditActionInfoJson::Write);
    RoundTrip<ViewDeliveryInfo>(json, ViewDeliveryInfoJson::Read, ViewDeliveryInfoJson::Write);

    ReadOnly<AuthenticateResult>(json, AuthenticateResultJson::Read);
    ReadOnly<DoubleCheckAuthenticationStatus>(json, DoubleCheckAuthenticationStatusJson::Read);
    ReadOnly<DoubleCheckRegistrationStatus>(json, DoubleCheckRegistrationStatusJson::Read);
    ReadOnly<JobInfo>(json, JobInfoJson::Read);
    ReadOnly<DetailedAuditActionInfo>(json, DetailedAuditActionInfoJson::Read);
    ReadOnly<EffectiveEnvironmentInfo>(json, EffectiveEnvironmentInfoJson::Read);
    ReadOnly<Version>(json, UpdatePackageVersionJson::Read);
    ReadOnly<RemoteInstallationLocationInfo>(json, RemoteInstallationLocationInfoJson::Read);
    return 0;
}

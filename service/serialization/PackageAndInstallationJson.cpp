#include "service/serialization/PackageAndInstallationJson.h"

#include <string>

#include "model/json/JsonMembers.h"

using namespace JsonSerialization;

namespace UpdatePackageVersionJson {

void Read(const Json::Value& json, Version& version) {
    // Read through the member helpers so that a wrong value names its key
    // and an element that is no object is refused at "Platform".
    std::string platform;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t privateNumber = 0;
    ReadMember(json, "Platform", platform);
    ReadMember(json, "Private", privateNumber);
    ReadMember(json, "Build", build);
    ReadMember(json, "Minor", minor);
    ReadMember(json, "Major", major);
    version = Version(platform, major, minor, build, privateNumber);
}

}  // namespace UpdatePackageVersionJson

namespace JsonSerialization {

void WritePartnerFieldSet(const PartnerFieldSet& fields, Json::Value& json) {
    for (int32_t field = 0; field < PartnerFieldType::Count; ++field) {
        if (fields.Test(static_cast<PartnerFieldType::Enum>(field))) json.append(Json::UInt(field));
    }
}

}  // namespace JsonSerialization

namespace RemoteInstallationLocationInfoJson {

void Read(const Json::Value& json, RemoteInstallationLocationInfo& info) {
    ReadMember(json, "Id", info.Id);
    ReadMember(json, "MasterDeviceId", info.MasterDeviceId);
    ReadMember(json, "PuppetDeviceId", info.PuppetDeviceId);
    ReadMember(json, "PuppetLocation", info.PuppetLocation);
    ReadMember(json, "LastScanTimestamp", info.LastScanTimestamp);
}

}  // namespace RemoteInstallationLocationInfoJson

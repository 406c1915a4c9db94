#pragma once

#include <json/value.h>

#include "core/util/Version.h"
#include "model/PartnerEnumerations.h"
#include "model/ResultRecords.h"

// One allowed update package version: {"Platform", "Major", "Minor",
// "Build", "Private"}. A missing key reads as "" or 0; the record handed in
// is replaced as a whole, never merged with what it held.
namespace UpdatePackageVersionJson {
void Read(const Json::Value& json, Version& version);
}  // namespace UpdatePackageVersionJson

// The partner fields a listing should fill, as their numbers in ascending
// order; an empty selection leaves the value null.
namespace JsonSerialization {
void WritePartnerFieldSet(const PartnerFieldSet& fields, Json::Value& json);
}  // namespace JsonSerialization

namespace RemoteInstallationLocationInfoJson {
void Read(const Json::Value& json, RemoteInstallationLocationInfo& info);
}  // namespace RemoteInstallationLocationInfoJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadUpdatePackageVersion(const Json::Value& json, Version& version) {
    UpdatePackageVersionJson::Read(json, version);
}
inline void ReadRemoteInstallationLocationInfo(const Json::Value& json, RemoteInstallationLocationInfo& info) {
    RemoteInstallationLocationInfoJson::Read(json, info);
}
}  // namespace JsonSerialization

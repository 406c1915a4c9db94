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
void WritePartnerFieldSet(const PartnerFieldSet& fields, Json::Value& json);

namespace RemoteInstallationLocationInfoJson {
void Read(const Json::Value& json, RemoteInstallationLocationInfo& info);
}  // namespace RemoteInstallationLocationInfoJson

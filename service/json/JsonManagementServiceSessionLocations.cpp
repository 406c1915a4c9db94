/*
 * Adds and reads locations and regions over JSON, each method wrapping one call. Records go out
 * under "locationInfo" or "regionInfo" and come back through LocationInfoJson or RegionInfoJson.
 * Each add returns the new id that ReadNewId takes from the reply.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/LocationJson.h"

int32_t JsonManagementServiceSession::AddLocation(const LocationInfo& locationInfo) {
    Json::Value params;
    LocationInfoJson::Write(locationInfo, params["locationInfo"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddLocation", params));
}

// A location can be fetched by id here or by name below, and both read the same record shape.
LocationInfo JsonManagementServiceSession::GetLocationInfo(int32_t locationId) {
    Json::Value params;
    JsonSerialization::WriteMember(locationId, "locationId", params);
    return JsonStub::ReadRecord<LocationInfo>(JsonStub::Call(*this, "GetLocationInfo", params),
                                              &LocationInfoJson::Read);
}

LocationInfo JsonManagementServiceSession::GetLocationInfoByName(const std::string& locationName) {
    Json::Value params;
    // The name is sent exactly as given, with no trimming or case change here.
    JsonSerialization::WriteMember(locationName, "locationName", params);
    return JsonStub::ReadRecord<LocationInfo>(JsonStub::Call(*this, "GetLocationInfoByName", params),
                                              &LocationInfoJson::Read);
}

// The two lists take no arguments: their params stay null.
std::unique_ptr<IForwardIterator<LocationInfo>> JsonManagementServiceSession::EnumerateLocations() {
    return JsonStub::ReadList<LocationInfo>(JsonStub::Call(*this, "EnumerateLocations", Json::Value()),
                                            &LocationInfoJson::Read);
}

int32_t JsonManagementServiceSession::AddRegion(const RegionInfo& regionInfo) {
    Json::Value params;
    RegionInfoJson::Write(regionInfo, params["regionInfo"]);
    // The returned id belongs to the new region, read the same way as AddLocation's.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddRegion", params));
}

std::unique_ptr<IForwardIterator<RegionInfo>> JsonManagementServiceSession::EnumerateRegions() {
    return JsonStub::ReadList<RegionInfo>(JsonStub::Call(*this, "EnumerateRegions", Json::Value()),
                                          &RegionInfoJson::Read);
}

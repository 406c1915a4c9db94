#pragma once

#include <json/value.h>

#include "model/ViewDeliveryInfo.h"

// Every member is optional except "Schedule", which is always written (null
// when absent) and left as it was when its key is missing. Recipients go
// as an array of user ids in ascending order.
namespace ViewDeliveryInfoJson {
void Read(const Json::Value& json, ViewDeliveryInfo& delivery);
void Write(const ViewDeliveryInfo& delivery, Json::Value& json);
}  // namespace ViewDeliveryInfoJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadViewDeliveryInfo(const Json::Value& json, ViewDeliveryInfo& delivery) {
    ViewDeliveryInfoJson::Read(json, delivery);
}
inline void WriteViewDeliveryInfo(const ViewDeliveryInfo& delivery, Json::Value& json) {
    ViewDeliveryInfoJson::Write(delivery, json);
}
}  // namespace JsonSerialization

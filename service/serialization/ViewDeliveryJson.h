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

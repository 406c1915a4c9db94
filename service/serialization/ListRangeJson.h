#pragma once

#include <json/value.h>

#include "model/ManagementSessionRecords.h"

// A window of a listing: {"Offset": n, "Size": n}, each member only when it
// is not 0, and null for the whole listing (a window of no size asks for
// nothing, so 0 stands for "no limit"). A negative member is refused with
// 105 naming it: sent as an unsigned number it would become a huge window.
namespace ListRangeJson {
void Write(const ListRange& range, Json::Value& json);
}  // namespace ListRangeJson

/*
 * Serializes a listing window; a throw leaves the target untouched, and a window with both bounds
 * at 0 becomes null.
 */
#include "service/serialization/ListRangeJson.h"

#include "base/Exception.h"

namespace {

void WriteListRangeBound(int32_t value, const char* key, Json::Value& json) {
    if (value < 0) {
        ThrowSpecificException105(MessageStream() << "ListRangeJson::Write: the range's " << key
                                                  << " is negative: " << value);
    }
    if (value > 0) json[key] = Json::UInt64(value);
}

}  // namespace

namespace ListRangeJson {

void Write(const ListRange& range, Json::Value& json) {
    // Built apart from json and assigned last. Offset 0 with Size 50 gives {"Size": 50}.
    Json::Value written;
    WriteListRangeBound(range.Offset, "Offset", written);
    WriteListRangeBound(range.Size, "Size", written);
    json = written;
}

}  // namespace ListRangeJson

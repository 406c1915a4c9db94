/*
 * Carries the custom column calls of JsonManagementServiceSession over JSON. Each method packs its
 * arguments into a params object, sends it with JsonStub::Call under the method's own name, and
 * decodes the reply with a reader. Column records go through CustomColumnInfoJson in both
 * directions, while an account's values use the local pair-array writer and reader below. Calls
 * are independent of each other, and nothing is kept between them beyond the session passed as
 * *this.
 */
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/LocationJson.h"

using JsonSerialization::WriteMember;

namespace {

// Builds a one-member params object under the caller's key, so ("accountId", 7) gives
// {"accountId": 7}. The same helper serves the column, partner and account ids.
Json::Value CustomColumnParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// An account's values travel as [[id, text], ...] in ascending id order;
// no values leave the member null.
void WriteCustomColumnValues(const CustomColumnValues& values, Json::Value& json) {
    for (const auto& [id, text] : values) {
        Json::Value pair(Json::arrayValue);
        pair.append(id);
        pair.append(text);
        json.append(pair);
    }
}

// A repeated id keeps its first value.
void ReadCustomColumnValues(const Json::Value& json, CustomColumnValues& values) {
    // Anything but an array fails here, before any value is stored.
    JsonSerialization::RequireArray(json);
    for (const Json::Value& pair : json) {
        // Each element must be a pair of exactly two items; a shorter or longer element fails the
        // whole read.
        JsonSerialization::RequireArraySize(pair, 2);
        int32_t id = 0;
        std::string text;
        JsonSerialization::ReadValue(pair[0], id);
        JsonSerialization::ReadValue(pair[1], text);
        // The end hint suits the ascending order in which WriteCustomColumnValues sends ids.
        // Emplace never overwrites an entry, so [[3,"a"],[3,"b"]] leaves id 3 with "a".
        values.emplace_hint(values.end(), id, std::move(text));
    }
}

}  // namespace

CustomColumnInfo JsonManagementServiceSession::GetCustomColumnInfoById(int32_t customColumnId) {
    return JsonStub::ReadRecord<CustomColumnInfo>(
        JsonStub::Call(*this, "GetCustomColumnInfoById", CustomColumnParams("customColumnId", customColumnId)),
        &CustomColumnInfoJson::Read);
}

// The reply carries the id the service gave the new column, which ReadNewId extracts.
int32_t JsonManagementServiceSession::AddCustomColumn(const CustomColumnInfo& customColumn) {
    Json::Value params;
    CustomColumnInfoJson::Write(customColumn, params["customColumn"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddCustomColumn", params));
}

void JsonManagementServiceSession::ModifyCustomColumn(const CustomColumnInfo& customColumn) {
    Json::Value params;
    CustomColumnInfoJson::Write(customColumn, params["customColumn"]);
    JsonStub::Call(*this, "ModifyCustomColumn", params);
}

void JsonManagementServiceSession::RemoveCustomColumn(int32_t customColumnId) {
    JsonStub::Call(*this, "RemoveCustomColumn", CustomColumnParams("customColumnId", customColumnId));
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> JsonManagementServiceSession::EnumerateCustomColumns(
    int32_t partnerId) {
    return JsonStub::ReadList<CustomColumnInfo>(
        JsonStub::Call(*this, "EnumerateCustomColumns", CustomColumnParams("partnerId", partnerId)),
        &CustomColumnInfoJson::Read);
}

CustomColumnValues JsonManagementServiceSession::GetAccountCustomColumnValues(int32_t accountId) {
    return JsonStub::ReadRecord<CustomColumnValues>(
        JsonStub::Call(*this, "GetAccountCustomColumnValues", CustomColumnParams("accountId", accountId)),
        &ReadCustomColumnValues);
}

void JsonManagementServiceSession::UpdateAccountCustomColumnValues(int32_t accountId,
                                                                   const CustomColumnValues& values) {
    // The account id and the value pairs share one params object: {"accountId": id, "values":
    // [[id, text], ...]}.
    Json::Value params = CustomColumnParams("accountId", accountId);
    WriteCustomColumnValues(values, params["values"]);
    JsonStub::Call(*this, "UpdateAccountCustomColumnValues", params);
}

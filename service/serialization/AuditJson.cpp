/*
 * Builds the JSON name tables of the three audit enumerations from the model's name lists, and
 * converts audit action records and their type items to and from JSON. Each table is filled once,
 * on first use. Audit records spell their entity, operation and result through these tables and
 * their error code through the error-code table. The inline wrappers in the header route the
 * session's member helpers to these same forms.
 */
#include "service/serialization/AuditJson.h"

#include <vector>

#include "model/AuditTypeNames.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/ErrorCodeNames.h"

using namespace JsonSerialization;

namespace {

// One list of names serves the model and the JSON forms.
bool FillAuditNameMap(EnumNameMap& map, const std::vector<std::string>& names) {
    // Example: the names {"A", "B"} give 0 "Undefined", 1 "A", 2 "B", 3 "Count"; an empty list
    // gives 0 "Undefined" and 1 "Count".
    map.Add(0, "Undefined");
    int32_t value = 1;
    for (const std::string& name : names) map.Add(value++, name);
    map.Add(value, "Count");
    // Returns a value only so the call can initialize a function-local static bool, which makes it
    // run once.
    return true;
}

}  // namespace

// names is built before filled because local statics are initialized in the order control reaches
// them; it is non-const so Add can fill it, and C++ runs each initialization once even across
// threads.
const EnumNameMap& AuditActionEntityJsonNames() {
    static EnumNameMap names(0);
    // Ties the fill to the first call; later calls skip it and return the filled table.
    static const bool filled = FillAuditNameMap(names, AuditActionEntityNames());
    (void)filled;
    return names;
}

const EnumNameMap& AuditActionOperationJsonNames() {
    static EnumNameMap names(0);
    static const bool filled = FillAuditNameMap(names, AuditActionOperationNames());
    (void)filled;
    return names;
}

const EnumNameMap& AuditActionResultJsonNames() {
    static EnumNameMap names(0);
    static const bool filled = FillAuditNameMap(names, AuditActionResultNames());
    (void)filled;
    return names;
}

namespace AuditActionInfoJson {

void Read(const Json::Value& json, AuditActionInfo& info) {
    ReadMember(json, "Timestamp", info.Timestamp);
    ReadMember(json, "EntityPartnerId", info.EntityPartnerId);
    ReadEnumMember(json, "Entity", AuditActionEntityJsonNames(), info.Entity);
    ReadMember(json, "PartnerId", info.PartnerId);
    ReadMember(json, "UserId", info.UserId);
    ReadEnumMember(json, "Operation", AuditActionOperationJsonNames(), info.Operation);
    ReadEnumMember(json, "Result", AuditActionResultJsonNames(), info.Result);
    // The error code travels as a name from ErrorCodeNames rather than as a number.
    ReadEnumMember(json, "ErrorCode", ErrorCodeNames(), info.ErrorCode);
    ReadMember(json, "Details", info.Details);
}

void Write(const AuditActionInfo& info, Json::Value& json) {
    // A time before 1970 throws rather than reaching the service as a huge count.
    WriteMember(info.Timestamp, "Timestamp", json);
    WriteMember(info.EntityPartnerId, "EntityPartnerId", json);
    WriteEnumMember(info.Entity, "Entity", AuditActionEntityJsonNames(), json);
    WriteMember(info.PartnerId, "PartnerId", json);
    WriteMember(info.UserId, "UserId", json);
    WriteEnumMember(info.Operation, "Operation", AuditActionOperationJsonNames(), json);
    WriteEnumMember(info.Result, "Result", AuditActionResultJsonNames(), json);
    WriteEnumMember(info.ErrorCode, "ErrorCode", ErrorCodeNames(), json);
    WriteMember(info.Details, "Details", json);
}

}  // namespace AuditActionInfoJson

namespace DetailedAuditActionInfoJson {

// The record's own fields sit in a nested "AuditActionInfo" object; the names describing it are
// plain strings beside it.
void Read(const Json::Value& json, DetailedAuditActionInfo& info) {
    ReadMemberWith(json, "AuditActionInfo",
                   [&](const Json::Value& member) { AuditActionInfoJson::Read(member, info.Info); });
    ReadMember(json, "PartnerName", info.PartnerName);
    ReadMember(json, "UserName", info.UserName);
    ReadMember(json, "EntityName", info.EntityName);
    ReadMember(json, "OperationName", info.OperationName);
    ReadMember(json, "ResultName", info.ResultName);
}

}  // namespace DetailedAuditActionInfoJson

namespace AuditActionEntityTypeInfoJson {

void Read(const Json::Value& json, AuditActionEntityTypeInfo& info) {
    ReadMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
}

}  // namespace AuditActionEntityTypeInfoJson

namespace AuditActionOperationTypeInfoJson {

void Read(const Json::Value& json, AuditActionOperationTypeInfo& info) {
    ReadMember(json, "Id", info.Id);
    ReadMember(json, "Name", info.Name);
}

}  // namespace AuditActionOperationTypeInfoJson

namespace AuditActionResultTypeInfoJson {

void Read(const Json::Value& json, AuditActionResultTypeInfo& info) {
    // Id goes through the result table, so a name is read rather than a number.
    ReadEnumMember(json, "Id", AuditActionResultJsonNames(), info.Id);
    ReadMember(json, "Name", info.Name);
}

}  // namespace AuditActionResultTypeInfoJson

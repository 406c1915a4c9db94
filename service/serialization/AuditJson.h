#pragma once

#include <json/value.h>

#include "model/AuditActionInfo.h"
#include "model/AuditTypeRecords.h"
#include "model/DetailedAuditActionInfo.h"
#include "model/json/EnumNameMap.h"

// The JSON tables of the audit enumerations: the model's names with
// "Undefined" (0) in front and "Count" after the last.
const EnumNameMap& AuditActionEntityJsonNames();
const EnumNameMap& AuditActionOperationJsonNames();
const EnumNameMap& AuditActionResultJsonNames();

// Nine keys, every one always written; an absent key leaves its member.
namespace AuditActionInfoJson {
void Read(const Json::Value& json, AuditActionInfo& info);
void Write(const AuditActionInfo& info, Json::Value& json);
}  // namespace AuditActionInfoJson

namespace DetailedAuditActionInfoJson {
void Read(const Json::Value& json, DetailedAuditActionInfo& info);
}  // namespace DetailedAuditActionInfoJson

namespace AuditActionEntityTypeInfoJson {
void Read(const Json::Value& json, AuditActionEntityTypeInfo& info);
}  // namespace AuditActionEntityTypeInfoJson

namespace AuditActionOperationTypeInfoJson {
void Read(const Json::Value& json, AuditActionOperationTypeInfo& info);
}  // namespace AuditActionOperationTypeInfoJson

// The only type item whose "Id" travels as a name ("Succeeded" gives 1).
namespace AuditActionResultTypeInfoJson {
void Read(const Json::Value& json, AuditActionResultTypeInfo& info);
}  // namespace AuditActionResultTypeInfoJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadAuditActionInfo(const Json::Value& json, AuditActionInfo& info) {
    AuditActionInfoJson::Read(json, info);
}
inline void WriteAuditActionInfo(const AuditActionInfo& info, Json::Value& json) {
    AuditActionInfoJson::Write(info, json);
}
inline void ReadDetailedAuditActionInfo(const Json::Value& json, DetailedAuditActionInfo& info) {
    DetailedAuditActionInfoJson::Read(json, info);
}
inline void ReadAuditActionEntityTypeInfo(const Json::Value& json, AuditActionEntityTypeInfo& info) {
    AuditActionEntityTypeInfoJson::Read(json, info);
}
inline void ReadAuditActionOperationTypeInfo(const Json::Value& json, AuditActionOperationTypeInfo& info) {
    AuditActionOperationTypeInfoJson::Read(json, info);
}
inline void ReadAuditActionResultTypeInfo(const Json::Value& json, AuditActionResultTypeInfo& info) {
    AuditActionResultTypeInfoJson::Read(json, info);
}
}  // namespace JsonSerialization

#pragma once

#include <json/value.h>

#include "model/ContactPersonInfo.h"
#include "model/ManagementSessionRecords.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "AuthorizedSigner", 2 "Administrative", 3 "Technical", 4 "Sales", 5 "Count".
const EnumNameMap& ContactPersonTypeNames();
// 0 "Undefined", 1 "Phone" ... 5 "Contactless", 6 "Count".
const EnumNameMap& ContactTypeNames();
// 0 "Undefined", 1 "Planned", 2 "Done", 3 "Count".
const EnumNameMap& PlanningStatusNames();
// 0 "Undefined", 1 "FullyRecursive", 2 "ImmediateChilrenOnly" (the service's spelling), 3 "Count".
const EnumNameMap& PartnerDepthNames();

namespace ContactPersonInfoJson {
void Read(const Json::Value& json, ContactPersonInfo& info);
void Write(const ContactPersonInfo& info, Json::Value& json);
}  // namespace ContactPersonInfoJson

// Roles as a parameter: always written, null when no role is set.
void WriteContactPersonTypes(const ContactPersonTypeSet& types, Json::Value& json);

namespace ContactNoteInfoJson {
void Read(const Json::Value& json, ContactNoteInfo& info);
void Write(const ContactNoteInfo& info, Json::Value& json);
}  // namespace ContactNoteInfoJson

namespace DetailedContactNoteInfoJson {
void Read(const Json::Value& json, DetailedContactNoteInfo& info);
}  // namespace DetailedContactNoteInfoJson

// [[partner id, note], ...]: the first note of a partner wins.
namespace LastContactNotesJson {
void Read(const Json::Value& json, LastContactNotes& notes);
}  // namespace LastContactNotesJson

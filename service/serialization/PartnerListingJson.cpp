/*
 * Reads the listing-side records that wrap or refer to partner records, and writes the filter that
 * selects partners. Partners embedded under "Info" or as the first array element go through
 * PartnerInfoJson, and tree nodes recurse into their children. Enum members use the state, level,
 * action and sort order tables.
 */
#include "service/serialization/PartnerListingJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"
#include "service/serialization/PartnerJson.h"

using namespace JsonSerialization;

// Names the Action member of a state transition; built once, on the first call.
const EnumNameMap& PartnerActionNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Reject"},
                                       {2, "ApproveForTrial"},
                                       {3, "ApproveForProduction"},
                                       {4, "ApplyForProduction"},
                                       {5, "Deactivate"},
                                       {6, "Expire"},
                                       {7, "Count"}});
    return names;
}

const EnumNameMap& PartnerSortOrderNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "ById"}, {2, "ByName"}, {3, "ByLevelAndName"}, {4, "ByCreationTime"}, {5, "Count"}});
    return names;
}

namespace PartnerTreeNodeJson {

void Read(const Json::Value& json, PartnerTreeNode& node) {
    PartnerInfoJson::ReadMember(json, "Info", node.Info);
    // The count is read into an unsigned 32-bit local first and then assigned to the node.
    ReadMemberWith(json, "ActualChildCount", [&](const Json::Value& member) {
        uint32_t count = 0;
        ReadUInt32(member, count);
        node.ActualChildCount = count;
    });
    ReadMemberWith(json, "Children", [&](const Json::Value& member) {
        // Each child is read by this same function, so reading recurses once per tree level and
        // its depth follows the nesting of the JSON.
        ReadListWith(member, node.Children, [](const Json::Value& element, PartnerTreeNode& child) { Read(element, child); });
    });
}

}  // namespace PartnerTreeNodeJson

namespace PartnerFilterJson {

void Write(const PartnerFilter& filter, Json::Value& json) {
    // Flag members go through WriteFlagsMember, which resets the key first, while SortOrder is a
    // single enum name written straight into its slot.
    if (filter.States.IsPresent()) WriteFlagsMember(filter.States.Value(), "States", PartnerStateNames(), json);
    WriteOptionalMember(filter.NamePattern, "NamePattern", json);
    WriteOptionalMember(filter.ExternalCodePattern, "ExternalCodePattern", json);
    if (filter.Levels.IsPresent()) WriteFlagsMember(filter.Levels.Value(), "Levels", PartnerLevelNames(), json);
    if (filter.SortOrder.IsPresent()) WriteEnum(filter.SortOrder.Value(), PartnerSortOrderNames(), json["SortOrder"]);
}

}  // namespace PartnerFilterJson

namespace RemovedPartnerInfoJson {

void Read(const Json::Value& json, RemovedPartnerInfo& info) {
    // Info goes through the partner record's member reader, while the timestamp and IsReal use the
    // plain member reader.
    PartnerInfoJson::ReadMember(json, "Info", info.Info);
    ReadMember(json, "RemovalTimestamp", info.RemovalTimestamp);
    ReadMember(json, "IsReal", info.IsReal);
}

}  // namespace RemovedPartnerInfoJson

namespace PartnerInfoHistoryEntryJson {

void Read(const Json::Value& json, PartnerInfoHistoryEntry& entry) {
    // The size check runs first, so the indexing of 0 and 1 below only ever reaches the two
    // expected elements.
    RequireArraySize(json, 2);
    PartnerInfoJson::Read(json[0], entry.Partner);
    // The second element is an object whose Timestamp is read as optional.
    ReadOptionalMember(json[1], "Timestamp", entry.Timestamp);
}

}  // namespace PartnerInfoHistoryEntryJson

namespace PartnerStateChangeRecordJson {

void Read(const Json::Value& json, PartnerStateChangeRecord& record) {
    // All five members use the plain readers, while the transition info below reads its three as
    // optional.
    ReadMember(json, "Timestamp", record.Timestamp);
    ReadMember(json, "PartnerId", record.PartnerId);
    ReadEnumMember(json, "OldState", PartnerStateNames(), record.OldState);
    ReadEnumMember(json, "NewState", PartnerStateNames(), record.NewState);
    ReadMember(json, "Reason", record.Reason);
}

}  // namespace PartnerStateChangeRecordJson

namespace PartnerStateTransitionInfoJson {

void Read(const Json::Value& json, PartnerStateTransitionInfo& info) {
    ReadOptionalEnumMember(json, "OldState", PartnerStateNames(), info.OldState);
    ReadOptionalEnumMember(json, "Action", PartnerActionNames(), info.Action);
    ReadOptionalEnumMember(json, "NewState", PartnerStateNames(), info.NewState);
}

}  // namespace PartnerStateTransitionInfoJson

namespace PartnerUsersLoginInfoJson {

void Read(const Json::Value& json, PartnerUsersLoginInfo& info) {
    ReadMember(json, "FirstLoginTime", info.FirstLoginTime);
    ReadMember(json, "LastLoginTime", info.LastLoginTime);
    ReadMember(json, "PartnerId", info.PartnerId);
}

}  // namespace PartnerUsersLoginInfoJson

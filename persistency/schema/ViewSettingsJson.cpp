/*
 * Converts user view settings between records and JsonCpp values through the JsonSerialization
 * helpers, with three static tables mapping enumeration values to names. Sort columns pass through
 * ViewColumnJson in both directions, and ViewSettingsJson reads and writes the view record built
 * from them. UserSettingsJson and CurrentUserSettingsJson only write; the first nests a whole view
 * under "View" by calling ViewSettingsJson::Write.
 */
#include "persistency/schema/ViewSettingsJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

const EnumNameMap& UserViewTypeNames() {
    // Each table is built once, on the first call, and the same instance is returned afterwards,
    // so every read and write shares it.
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Predefined"}, {2, "Custom"}, {3, "Count"}});
    return names;
}

const EnumNameMap& ViewSortOrderNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Ascending"}, {2, "Descending"}, {3, "Count"}});
    return names;
}

const EnumNameMap& ViewModeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Compact"}, {2, "Standard"}, {3, "Count"}});
    return names;
}

namespace ViewColumnJson {

// Both members are read with the required-member helpers, unlike the optional view members below.
void Read(const Json::Value& json, SortColumn& column) {
    JsonSerialization::ReadMember(json, "Name", column.Name);
    JsonSerialization::ReadEnumMember(json, "SortOrder", ViewSortOrderNames(), column.SortOrder);
}

void Write(const SortColumn& column, Json::Value& json) {
    JsonSerialization::WriteMember(column.Name, "Name", json);
    JsonSerialization::WriteEnumMember(column.SortOrder, "SortOrder", ViewSortOrderNames(), json);
}

}  // namespace ViewColumnJson

namespace ViewSettingsJson {

void Read(const Json::Value& json, UserSettingsView& view) {
    using namespace JsonSerialization;
    // The lambda runs only when the key is there and gives the list element by element to
    // ViewColumnJson::Read, so element errors surface from the column reader.
    ReadOptionalMemberWith(json, "SortColumns", view.SortColumns,
                           [](const Json::Value& member, std::vector<SortColumn>& columns) {
                               ReadListWith(member, columns, &ViewColumnJson::Read);
                           });
    ReadOptionalMemberWith(json, "Columns", view.Columns, [](const Json::Value& member, std::vector<std::string>& names) {
        ReadList(member, names);
    });
    ReadOptionalMember(json, "StatisticsFilter", view.StatisticsFilter);
    ReadOptionalMember(json, "NormalStatisticsFilter", view.NormalStatisticsFilter);
    ReadOptionalMember(json, "RecordCount", view.RecordCount);
    ReadOptionalMember(json, "PartnerId", view.PartnerId);
    // The mode travels as its name from ViewModeNames, not as its number.
    ReadOptionalMemberWith(json, "Mode", view.Mode, [](const Json::Value& member, UserViewMode::Enum& mode) {
        ReadEnumValue(member, ViewModeNames(), mode);
    });
}

// No key is touched for an absent member, so writing a view with nothing present adds no members
// to json.
void Write(const UserSettingsView& view, Json::Value& json) {
    using namespace JsonSerialization;
    // The json["SortColumns"] lookup creates the member as soon as it runs, so it must stay inside
    // the presence check or an absent list would still leave a null key.
    if (view.SortColumns.IsPresent()) WriteListWith(view.SortColumns.Value(), json["SortColumns"], &ViewColumnJson::Write);
    if (view.Columns.IsPresent()) WriteList(view.Columns.Value(), json["Columns"]);
    WriteOptionalMember(view.StatisticsFilter, "StatisticsFilter", json);
    WriteOptionalMember(view.NormalStatisticsFilter, "NormalStatisticsFilter", json);
    WriteOptionalMember(view.RecordCount, "RecordCount", json);
    WriteOptionalMember(view.PartnerId, "PartnerId", json);
    if (view.Mode.IsPresent()) WriteEnumMember(view.Mode.Value(), "Mode", ViewModeNames(), json);
}

}  // namespace ViewSettingsJson

namespace UserSettingsJson {

// Name goes through WriteMember, unlike the optional members around it, so its key is always
// there.
void Write(const UserSettingsInfo& settings, Json::Value& json) {
    using namespace JsonSerialization;
    WriteOptionalMember(settings.Id, "Id", json);
    WriteOptionalMember(settings.UserId, "UserId", json);
    WriteMember(settings.Name, "Name", json);
    if (settings.Type.IsPresent()) WriteEnumMember(settings.Type.Value(), "Type", UserViewTypeNames(), json);
    WriteOptionalMember(settings.Current, "Current", json);
    // json["View"] is created here, so a present view with none of its members present is written
    // as a null "View".
    if (settings.View.IsPresent()) ViewSettingsJson::Write(settings.View.Value(), json["View"]);
}

}  // namespace UserSettingsJson

namespace CurrentUserSettingsJson {

// Both members are required, so both keys are always written.
void Write(const CurrentUserSettingsInfo& current, Json::Value& json) {
    JsonSerialization::WriteMember(current.UserId, "UserId", json);
    JsonSerialization::WriteMember(current.UserSettingsId, "UserSettingsId", json);
}

}  // namespace CurrentUserSettingsJson

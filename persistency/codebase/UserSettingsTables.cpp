/*
 * Defines the layouts of the saved-views and current-view tables and maps a saved-view record to
 * and from UserSettingsInfo. The structures and the history are built once in function-local
 * statics and handed out by reference. ReadUserSettingsRecord and WriteUserSettingsRecord address
 * fields by position through UserSettingsField, so that enum must follow kUserSettingsFields. The
 * view itself is kept as compact JSON in the memo field and converted with ViewSettingsJson.
 */
#include "persistency/codebase/UserSettingsTables.h"

#include <iterator>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "codebase/IndexInfo.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/ViewSettingsJson.h"

const char kUserSettingsTableName[] = "user_settings";
const char kCurrentUserSettingsTableName[] = "current_user_settings";

namespace {

// Positions in kUserSettingsFields; reordering either list breaks reads and writes by position.
enum UserSettingsField { kSettingsId = 0, kSettingsUserId, kSettingsName, kSettingsType, kSettingsValue };

const FieldInfo kUserSettingsFields[] = {
    {"id", FieldInfo::Int32}, {"user_id", FieldInfo::Int32}, {"name", FieldInfo::Character, 52},
    {"type", FieldInfo::Int32}, {"user_set", FieldInfo::Memo},
};

// UserId is at position 0 and SetId at position 1; CurrentUserSettingsPersistencyCodeBase reads
// and writes these positions by number.
const FieldInfo kCurrentUserSettingsFields[] = {{"UserId", FieldInfo::Int32}, {"SetId", FieldInfo::Int32}};

void AddUserSettingsTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "id", 2);
    AddSingleFieldIndex(structure, "UserId_tag", "user_id", 1);
    AddSingleFieldIndex(structure, "Type_tag", "type", 1);
}

// Holds two conversions, oldest first. The first adds name (empty) and default (1) to a file that
// has only id, user_id and user_set. The second turns default into type, set to Custom for every
// converted view. A view from the oldest file therefore ends up as an unnamed Custom view.
std::unique_ptr<TableStructureHistory> BuildUserSettingsHistory() {
    auto history = std::make_unique<TableStructureHistory>();
    const std::string v0 = "C1D77736E5C509CB88F0";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            to.CopyField(from, "id");
            to.CopyField(from, "user_id");
            to.CopyMemoField(from, "user_set");
            to.SetString("name", "");
            to.SetInt32("default", 1);
        },
        v0);
    history->AddFieldChange(std::nullopt, FieldInfo("name", FieldInfo::Character, 52), v0, "user_set");
    history->AddFieldChange(std::nullopt, FieldInfo("default", FieldInfo::Int32), v0, "user_set");
    const std::string v1 = "A27FFE072E7F85CA34D9";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            to.CopyField(from, "id");
            to.CopyField(from, "user_id");
            to.CopyField(from, "name");
            to.CopyMemoField(from, "user_set");
            to.SetInt32("type", UserViewType::Custom);
        },
        v1);
    history->AddFieldChange(FieldInfo("default", FieldInfo::Int32), FieldInfo("type", FieldInfo::Int32), v1,
                            "user_set");
    return history;
}

}  // namespace

const TableStructure& UserSettingsTableStructure() {
    static const StaticTableStructure structure(kUserSettingsFields, std::size(kUserSettingsFields),
                                                AddUserSettingsTags);
    return structure;
}

// Built on first use and kept for the life of the program.
const TableStructureHistory& UserSettingsTableHistory() {
    static const std::unique_ptr<TableStructureHistory> history = BuildUserSettingsHistory();
    return *history;
}

const TableStructure& CurrentUserSettingsTableStructure() {
    static const StaticTableStructure structure(
        kCurrentUserSettingsFields, std::size(kCurrentUserSettingsFields),
        [](TableStructure& s) { AddSingleFieldIndex(s, "UserId_tag", "UserId", 2); });
    return structure;
}

// Errors that the view reader throws as SpecificException<105> are rethrown with the same type and
// with the record's location appended.
void ReadUserSettingsRecord(const ICodeBaseTable& table, UserSettingsInfo& settings) {
    const int32_t id = table.GetInt32(kSettingsId);
    Json::Value json;
    if (!ParseJsonText(table.GetMemoValue(kSettingsValue), json)) {
        // The record and table after the sentence help find the stored value.
        throw DatabaseLogicalException((MessageStream() << "[CustomUserSettingsPersistencyCodeBase] Cannot parse user "
                                                           "settings value. Record #"
                                                        << id << " in table " << table.GetName() << ".")
                                           .GetText());
    }
    UserSettingsView view;
    try {
        ViewSettingsJson::Read(json, view);
    } catch (const SpecificException<105>& error) {
        // The reader's own class and text stay first; where the value is
        // stored follows.
        std::string text = error.what();
        // Example: "Unknown column" becomes "Unknown column. Record #7 in table <table name>
        // (field user_set).". A text that already ends in a period gets no second one.
        if (text.empty() || text.back() != '.') text += '.';
        throw SpecificException<105>((MessageStream() << text << " Record #" << id << " in table " << table.GetName()
                                                      << " (field " << table.GetFieldByPosition(kSettingsValue).Name
                                                      << ").")
                                         .GetText());
    }
    // Fields are assigned only after the view has parsed, so a record that throws leaves settings
    // untouched.
    settings.View = view;
    settings.Id = id;
    const int32_t userId = table.GetInt32(kSettingsUserId);
    settings.UserId = userId > 0 ? userId : 0;
    const std::string name = table.GetString(kSettingsName);
    if (!name.empty()) {
        settings.Name = NameText(OptionalNonEmptyString(name));
    }
    settings.Type = static_cast<UserViewType::Enum>(table.GetInt32(kSettingsType));
}

// Never writes the id: AddUserSettings sets it itself, and modifications keep the stored one.
void WriteUserSettingsRecord(ICodeBaseTable& table, const UserSettingsInfo& settings) {
    if (settings.UserId.IsPresent()) {
        table.SetInt32(kSettingsUserId, settings.UserId.Value());
    }
    if (settings.Name.IsPresent()) {
        table.SetString(kSettingsName, settings.Name.Value().Get());
    }
    if (settings.Type.IsPresent()) {
        table.SetInt32(kSettingsType, settings.Type.Value());
    }
    Json::Value json;
    if (settings.View.IsPresent()) {
        ViewSettingsJson::Write(settings.View.Value(), json);
    }
    table.SetMemoValue(kSettingsValue, CompactJsonText(json));
}

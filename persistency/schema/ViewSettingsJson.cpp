#include "persistency/schema/ViewSettingsJson.h"

#include <exception>
#include <functional>
#include <string>

#include "app/base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "persistency/schema/JsonMembers.h"

namespace {

const char* const kViewSortOrderNames[] = {"Undefined", "Ascending", "Descending", "Count"};
const char* const kViewModeNames[] = {"Undefined", "Compact", "Standard", "Count"};

int32_t ViewSettingsValueOfName(const char* const (&names)[4], const std::string& name) {
    for (int32_t value = 0; value < 4; ++value) {
        if (name == names[value]) {
            return value;
        }
    }
    QUINDLE_ASSERT_TEXT("false");
    return 0;
}

std::string ViewSettingsNameOfValue(const char* const (&names)[4], int32_t value) {
    if (value < 0 || value >= 4) {
        QUINDLE_ASSERT_TEXT("false");
        return "Undefined";
    }
    return names[value];
}

[[noreturn]] void ThrowViewSettingsInvalid(const std::string& text) {
    throw SpecificException<105>("JsonRpc: " + text);
}

std::string ViewSettingsText(const Json::Value& json) {
    if (!json.isString()) {
        throw std::runtime_error("Type is not convertible to string");
    }
    return json.asString();
}

int32_t ViewSettingsInt(const Json::Value& json) {
    if (!json.isNumeric() || json.isBool()) {
        throw std::runtime_error("Value is not convertible to Int.");
    }
    return json.asInt();
}

// Reads the key's value when the object has the key; a failure on the way
// is prefixed with the key.
void ReadViewSettingsKey(const Json::Value& json, const char* key, const std::function<void(const Json::Value&)>& read) {
    if (!json.isNull() && !json.isObject()) {
        ThrowViewSettingsInvalid(std::string("Key \"") + key + "\" was not parsed: json is not an object");
    }
    if (!json.isObject() || !json.isMember(key)) {
        return;
    }
    try {
        read(json[key]);
    } catch (const std::exception& failure) {
        std::string text = failure.what();
        const std::string prefix = "JsonRpc: ";
        if (text.compare(0, prefix.size(), prefix) == 0) {
            text = text.substr(prefix.size());
        }
        ThrowViewSettingsInvalid(std::string("Key \"") + key + "\" was not parsed: " + text);
    }
}

void ReadViewColumn(const Json::Value& json, SortColumn& column) {
    ReadViewSettingsKey(json, "Name", [&](const Json::Value& v) { column.Name = ViewSettingsText(v); });
    ReadViewSettingsKey(json, "SortOrder", [&](const Json::Value& v) {
        column.SortOrder = static_cast<SortOrder::Enum>(ViewSettingsValueOfName(kViewSortOrderNames, ViewSettingsText(v)));
    });
}

}  // namespace

namespace ViewSettingsJson {

void Read(const Json::Value& json, UserSettingsView& view) {
    ReadViewSettingsKey(json, "SortColumns", [&](const Json::Value& v) {
        JsonSerialization::RequireArray(v);
        std::vector<SortColumn> columns;
        for (const Json::Value& element : v) {
            if (!element.isObject()) {
                throw SpecificException<105>("JsonRpc: Key \"Name\" was not parsed: json is not an object");
            }
            SortColumn column;
            ReadViewColumn(element, column);
            columns.push_back(column);
        }
        view.SortColumns = columns;
    });
    ReadViewSettingsKey(json, "Columns", [&](const Json::Value& v) {
        JsonSerialization::RequireArray(v);
        std::vector<std::string> columns;
        for (const Json::Value& element : v) {
            columns.push_back(ViewSettingsText(element));
        }
        view.Columns = columns;
    });
    ReadViewSettingsKey(json, "StatisticsFilter", [&](const Json::Value& v) {
        if (!v.isNull()) view.StatisticsFilter = ViewSettingsText(v);
    });
    ReadViewSettingsKey(json, "NormalStatisticsFilter", [&](const Json::Value& v) {
        if (!v.isNull()) view.NormalStatisticsFilter = ViewSettingsText(v);
    });
    ReadViewSettingsKey(json, "RecordCount", [&](const Json::Value& v) {
        if (!v.isNull()) view.RecordCount = ViewSettingsInt(v);
    });
    ReadViewSettingsKey(json, "PartnerId", [&](const Json::Value& v) {
        if (!v.isNull()) view.PartnerId = ViewSettingsInt(v);
    });
    ReadViewSettingsKey(json, "Mode", [&](const Json::Value& v) {
        if (!v.isNull()) {
            view.Mode = static_cast<UserViewMode::Enum>(ViewSettingsValueOfName(kViewModeNames, ViewSettingsText(v)));
        }
    });
}

void Write(const UserSettingsView& view, Json::Value& json) {
    if (view.SortColumns.IsPresent()) {
        Json::Value& columns = json["SortColumns"];
        for (const SortColumn& column : view.SortColumns.Value()) {
            Json::Value element;
            element["Name"] = column.Name;
            element["SortOrder"] = ViewSettingsNameOfValue(kViewSortOrderNames, column.SortOrder);
            columns.append(element);
        }
    }
    if (view.Columns.IsPresent()) {
        Json::Value& columns = json["Columns"];
        for (const std::string& column : view.Columns.Value()) {
            columns.append(column);
        }
    }
    if (view.StatisticsFilter.IsPresent()) json["StatisticsFilter"] = view.StatisticsFilter.Value();
    if (view.NormalStatisticsFilter.IsPresent()) json["NormalStatisticsFilter"] = view.NormalStatisticsFilter.Value();
    if (view.RecordCount.IsPresent()) json["RecordCount"] = view.RecordCount.Value();
    if (view.PartnerId.IsPresent()) json["PartnerId"] = view.PartnerId.Value();
    if (view.Mode.IsPresent()) json["Mode"] = ViewSettingsNameOfValue(kViewModeNames, view.Mode.Value());
}

}  // namespace ViewSettingsJson

namespace UserSettingsJson {

namespace {
const char* const kUserViewTypeNames[] = {"Undefined", "Predefined", "Custom", "Count"};
}  // namespace

void Write(const UserSettingsInfo& settings, Json::Value& json) {
    if (settings.Id.IsPresent()) json["Id"] = settings.Id.Value();
    if (settings.UserId.IsPresent()) json["UserId"] = settings.UserId.Value();
    json["Name"] = settings.Name.IsPresent() ? Json::Value(settings.Name.Value().Get()) : Json::Value();
    if (settings.Type.IsPresent()) {
        json["Type"] = ViewSettingsNameOfValue(kUserViewTypeNames, settings.Type.Value());
    }
    if (settings.Current.IsPresent()) json["Current"] = settings.Current.Value();
    if (settings.View.IsPresent()) {
        Json::Value& view = json["View"];
        ViewSettingsJson::Write(settings.View.Value(), view);
    }
}

}  // namespace UserSettingsJson

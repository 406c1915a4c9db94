// The stored JSON form of a user view's settings.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <functional>

#include "base/Exception.h"
#include "persistency/schema/ViewSettingsJson.h"

namespace {

// Invalid JSON records a test failure along with the parser's errors, but a value is still
// returned.
Json::Value ParseViewSettingsText(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

// Empty indentation writes the JSON on one line. Object members come out in key order, which is
// why the expected strings list their keys alphabetically.
std::string CompactViewSettingsText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Columns is present but empty, and it is written as null. Reading it back yields a present empty
// list, so the round trip compares equal.
TEST(ViewSettingsJsonTest, EveryMemberRoundTripsAndEmptyListsStayPresent) {
    UserSettingsView view;
    view.SortColumns = std::vector<SortColumn>{{"Name", SortOrder::Descending}};
    view.Columns = std::vector<std::string>{};
    view.StatisticsFilter = "a > 1";
    view.RecordCount = 40;
    view.PartnerId = -3;
    view.Mode = UserViewMode::Compact;
    Json::Value json;
    ViewSettingsJson::Write(view, json);
    EXPECT_EQ(CompactViewSettingsText(json),
              "{\"Columns\":null,\"Mode\":\"Compact\",\"PartnerId\":-3,\"RecordCount\":40,"
              "\"SortColumns\":[{\"Name\":\"Name\",\"SortOrder\":\"Descending\"}],\"StatisticsFilter\":\"a > 1\"}");
    UserSettingsView read;
    ViewSettingsJson::Read(json, read);
    EXPECT_EQ(read, view);
}

// A view with no member set writes nothing, which leaves the JSON null. Reading null gives back
// the default view.
TEST(ViewSettingsJsonTest, NothingPresentStaysNull) {
    Json::Value json;
    ViewSettingsJson::Write(UserSettingsView(), json);
    EXPECT_TRUE(json.isNull());
    UserSettingsView read;
    ViewSettingsJson::Read(json, read);
    EXPECT_EQ(read, UserSettingsView());
}

// RecordCount 12.7 is read as 12, and the sort order Count is read as 3. A sort column without a
// Name is accepted. Wrong shapes throw code 105 with a message that names the key, and a nested
// failure names the outer key and then the inner one. The messages are matched as substrings.
TEST(ViewSettingsJsonTest, ReadsLooseNumbersAndRefusesWrongShapesNamingTheKey) {
    UserSettingsView read;
    ViewSettingsJson::Read(ParseViewSettingsText(R"({"RecordCount": 12.7, "SortColumns": [{"SortOrder": "Count"}]})"),
                           read);
    EXPECT_EQ(read.RecordCount.Value(), 12);
    EXPECT_EQ(read.SortColumns.Value().at(0).SortOrder, 3);
    struct Case {
        const char* text;
        const char* expected;
    };
    for (const Case& c : {Case{R"({"RecordCount": "12"})", "Key \"RecordCount\" was not parsed"},
                          Case{R"({"Columns": [1]})", "Key \"Columns\" was not parsed"},
                          Case{R"({"SortColumns": ["x"]})", "JsonRpc: Key \"SortColumns\" was not parsed: JsonRpc: Key \"Name\" was not parsed: json is not an object"},
                          Case{R"([1])", "json is not an object"}}) {
        UserSettingsView view;
        try {
            ViewSettingsJson::Read(ParseViewSettingsText(c.text), view);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), 105);
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// A default UserSettingsInfo writes only Name, as null. A fully set one writes each key, and its
// default View is written as null.
TEST(ViewSettingsJsonTest, UserViewFormsWriteTheirFixedKeys) {
    struct Case {
        const char* name;
        std::function<void(Json::Value&)> write;
        const char* expected;
    };
    UserSettingsInfo full;
    full.Id = 4;
    full.Type = UserViewType::Custom;
    full.Current = false;
    full.Name = OptionalNonEmptyString("Mine");
    full.View = UserSettingsView();
    const Case cases[] = {
        {"empty user view", [](Json::Value& j) { UserSettingsJson::Write(UserSettingsInfo(), j); }, "{\"Name\":null}"},
        {"user view", [&](Json::Value& j) { UserSettingsJson::Write(full, j); },
         "{\"Current\":false,\"Id\":4,\"Name\":\"Mine\",\"Type\":\"Custom\",\"View\":null}"},
        {"current view", [](Json::Value& j) { CurrentUserSettingsJson::Write(CurrentUserSettingsInfo{7, 9}, j); },
         "{\"UserId\":7,\"UserSettingsId\":9}"},
        {"column", [](Json::Value& j) { ViewColumnJson::Write(SortColumn{"A", SortOrder::Ascending}, j); },
         "{\"Name\":\"A\",\"SortOrder\":\"Ascending\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value json;
        c.write(json);
        EXPECT_EQ(CompactViewSettingsText(json), c.expected);
    }
}

}  // namespace

/*
 * Builds the rows that check the session's custom-column calls. Each row pairs an operation name
 * and a scripted reply with a check run on the session and the params the request should carry.
 * One filled record, cost, is reused by the add and modify rows, and costForm is its expected wire
 * form. The rows cover a full reply, a reply with no result, and empty inputs, which show how
 * defaults are written and read.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "service/serialization/LocationJson.h"
#include "tests/service/json/OperationRow.h"

// Custom columns: look-ups, changes and lists.
inline std::vector<OperationRow> CustomColumnOperationRows() {
    // Every field is set, so the written form shows each one. The expected keys in costForm are in
    // sorted order, while the reply below uses another order.
    CustomColumnInfo cost;
    cost.Id = 4;
    cost.PartnerId = 5;
    cost.ValueType = StatisticsFieldType::Bitmask;
    cost.Name = OptionalNonEmptyString("Cost centre");
    const char* costForm = R"({"Id":4,"Name":"Cost centre","PartnerId":5,"ValueType":"Bitmask"})";
    // Wire rules these rows show: a default record goes out as {"Name":null}. The value map goes
    // out sorted by column id, so {15,"b"},{12,"a"} becomes [[12,"a"],[15,"b"]]. An empty map goes
    // out as null.
    std::vector<OperationRow> rows = {
        {"GetCustomColumnInfoById", R"({"result":{"Id":4,"PartnerId":5,"ValueType":"Bitmask","Name":"Cost centre"}})",
         [=](auto& s) { EXPECT_EQ(s.GetCustomColumnInfoById(4), cost); }, R"({"customColumnId":4})"},
        {"GetCustomColumnInfoById", "{}", [](auto& s) { EXPECT_EQ(s.GetCustomColumnInfoById(4), CustomColumnInfo()); },
         R"({"customColumnId":4})"},
        {"AddCustomColumn", R"({"result":12})", [=](auto& s) { EXPECT_EQ(s.AddCustomColumn(cost), 12); },
         std::string(R"({"customColumn":)") + costForm + "}"},
        {"AddCustomColumn", R"({"result":13})", [](auto& s) { EXPECT_EQ(s.AddCustomColumn(CustomColumnInfo()), 13); },
         R"({"customColumn":{"Name":null}})"},
        // Changes read nothing back, whatever the reply holds.
        {"ModifyCustomColumn", R"({"result":{"Id":"x"}})", [=](auto& s) { s.ModifyCustomColumn(cost); },
         std::string(R"({"customColumn":)") + costForm + "}"},
        {"RemoveCustomColumn", R"({"result":[1]})", [](auto& s) { s.RemoveCustomColumn(4); },
         R"({"customColumnId":4})"},
        {"EnumerateCustomColumns", R"({"result":[{"Id":4},{"Id":2,"Name":"Region"}]})",
         [](auto& s) {
             // Reply order is kept. The first record has Id 4 and no Name, and an absent Name
             // stays not present rather than becoming an empty string.
             const std::vector<CustomColumnInfo> columns = DrainOperationRows(*s.EnumerateCustomColumns(5));
             ASSERT_EQ(columns.size(), 2u);
             EXPECT_EQ(columns[0].Id.Value(), 4);
             EXPECT_FALSE(columns[0].Name.IsPresent());
             EXPECT_EQ(columns[1].Id.Value(), 2);
         },
         R"({"partnerId":5})"},
        {"EnumerateCustomColumns", R"({"result":[]})",
         [](auto& s) { EXPECT_TRUE(DrainOperationRows(*s.EnumerateCustomColumns(5)).empty()); }, R"({"partnerId":5})"},
        {"EnumerateCustomColumns", "{}",
         [](auto& s) { EXPECT_TRUE(DrainOperationRows(*s.EnumerateCustomColumns(5)).empty()); }, R"({"partnerId":5})"},
        {"UpdateAccountCustomColumnValues", "{}",
         [](auto& s) { s.UpdateAccountCustomColumnValues(5, {{15, "b"}, {12, "a"}}); },
         R"({"accountId":5,"values":[[12,"a"],[15,"b"]]})"},
        {"UpdateAccountCustomColumnValues", "{}", [](auto& s) { s.UpdateAccountCustomColumnValues(5, {}); },
         R"({"accountId":5,"values":null})"},
    };
    return rows;
}

#include <gtest/gtest.h>

#include <memory>

#include "db/DbExceptions.h"
#include "db/ParameterSet.h"
#include "db/StatementText.h"

using namespace db;

TEST(StatementTextTest, NumbersPlaceholdersAsSqliteDoes) {
    struct Case {
        const char* text;
        const char* positional;
        std::vector<int32_t> positions;
    };
    const Case cases[] = {
        {"UPDATE T SET A = ?, B = ? WHERE (T.Id = ?101) OR (T.Up = ?101)",
         "UPDATE T SET A = ?, B = ? WHERE (T.Id = ?) OR (T.Up = ?)", {1, 2, 101, 101}},
        {"SELECT ?3, ?, ?1", "SELECT ?, ?, ?", {3, 4, 1}},
        {"SELECT '?1', \"a?\", `b?2`, ? -- ?9\n, /* ?8 */ ?", "SELECT '?1', \"a?\", `b?2`, ? -- ?9\n, /* ?8 */ ?",
         {1, 2}},
        {"SELECT 'it''s ?', ?7", "SELECT 'it''s ?', ?", {7}},
        {"SELECT 1", "SELECT 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StatementText text = ParseStatementText(c.text);
        EXPECT_EQ(text.positionalText, c.positional);
        EXPECT_EQ(text.positions, c.positions);
    }
    const StatementText text = ParseStatementText("SELECT ?2, ?101");
    EXPECT_TRUE(text.Holds(2));
    EXPECT_TRUE(text.Holds(101));
    EXPECT_FALSE(text.Holds(1));
    EXPECT_FALSE(text.Holds(102));
    EXPECT_FALSE(text.Holds(0));
    EXPECT_THROW(ParseStatementText("SELECT ?0"), DbException);
    EXPECT_THROW(ParseStatementText("SELECT ?65536"), DbException);
}

TEST(StatementTextTest, UnknownNumberAndMaskedValues) {
    ParameterSet parameters(std::make_shared<StatementText>(
        ParseStatementText("UPDATE U SET Password = ?, Tries = ?, Rate = ? WHERE (U.Name = ?101) AND (U.Id = ?102)")));
    try {
        parameters.At(103);
        ADD_FAILURE() << "no exception";
    } catch (const DbException& e) {
        EXPECT_STREQ(e.what(), "Invalid placeholder index");
        EXPECT_NE(e.GetQueryText().find("Password"), std::string::npos);
    }
    parameters.At(1) = BoundValue{BoundValue::Text, 0, 0, "secret"};
    parameters.At(2) = BoundValue{BoundValue::Integer, 3, 0, ""};
    parameters.At(3) = BoundValue{BoundValue::Double, 0, 0.5, ""};
    parameters.At(101) = BoundValue{BoundValue::Text, 0, 0, "alice"};
    const std::string masked = parameters.MaskedText();
    EXPECT_EQ(masked,
              "UPDATE U SET Password = '***', Tries = 3, Rate = 0.5 WHERE (U.Name = '***') AND (U.Id = NULL)");
    EXPECT_EQ(masked.find("secret"), std::string::npos);
}

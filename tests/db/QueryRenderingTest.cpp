/*
 * Checks how query descriptions become SQL text for each backend. A table of golden cases builds
 * each description through a factory and holds the exact MySQL and SQLite texts. The tests render
 * both texts, compare description keys, feed invalid operator and insert codes to the renderer,
 * and check how OrderByToText handles an unknown direction. Factories are called anew for each
 * use, so each test works on a description of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/Crc.h"
#include "db/QueryDescription.h"
#include "db/SqlRenderer.h"
#include "tests/support/AssertionRecorder.h"

using namespace db;

namespace {

// One golden case. make builds a new description on each call.
struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<QueryDescription>()> make;
    const char* mySql;
    const char* sqlite;
};

// Compares the Id field, typed FieldType::Id, with placeholder 101, written as ?101. MySQL
// compares with '=' and SQLite with '=='.
std::unique_ptr<QueryDescription> SelectAccountById() {
    auto query = std::make_unique<SelectQuery>("Account", std::vector<std::string>{"Id", "Name"});
    query->SetCondition(MakeFieldEqualsPlaceholder("Account", "Id", FieldType::Id, 101));
    return query;
}

// Placeholders keep their numbers in the text, while the value lists of UPDATE and INSERT use
// plain '?'.
const GoldenCase kGolden[] = {
    {"SelectById", SelectAccountById, "SELECT Id, Name FROM Account WHERE (Account.Id = ?101)",
     "SELECT Id, Name FROM Account WHERE (Account.Id == ?101)"},
    {"SelectOrderLimit",
     [] {
         auto query = std::make_unique<SelectQuery>("Job", std::vector<std::string>{"Id"});
         // Builds Started >= ?101 AND NOT (Ended IS NULL). The expected text shows each binary
         // node wrapped in parentheses and IS NULL followed by a blank.
         query->SetCondition(MakeBinary(
             BinaryOperator::And,
             MakeBinary(BinaryOperator::GreaterOrEqual, MakeField("Job", "Started", FieldType::Time),
                        MakePlaceholder(101)),
             std::make_unique<UnaryConditionNode>(UnaryOperator::Not,
                 std::make_unique<UnaryConditionNode>(UnaryOperator::IsNull,
                                                      MakeField("Job", "Ended", FieldType::Time)))));
         // Direction 1 renders DESC and 0 renders ASC, as the last test also checks.
         query->SetOrderBy(OrderByToText({{"Job", "Started", 1}, {"Job", "Id", 0}}));
         query->SetLimit(10, true);
         return std::unique_ptr<QueryDescription>(std::move(query));
     },
     "SELECT Id FROM Job WHERE ((Job.Started >= ?101) AND NOT ((Job.Ended IS NULL ))) "
     "ORDER BY Job.Started DESC, Job.Id ASC LIMIT 10",
     "SELECT Id FROM Job WHERE ((Job.Started >= ?101) AND NOT ((Job.Ended IS NULL ))) "
     "ORDER BY Job.Started DESC, Job.Id ASC LIMIT 10"},
    {"TextEqualityUsesCrc48OnSqlite",
     [] {
         auto query = std::make_unique<SelectQuery>("User", std::vector<std::string>{"Id"});
         // On SQLite, text equality first compares crc48 of both sides and then the texts
         // themselves. MySQL keeps a plain '='.
         query->SetCondition(MakeFieldEqualsPlaceholder("User", "Name", FieldType::Text, 101));
         return std::unique_ptr<QueryDescription>(std::move(query));
     },
     "SELECT Id FROM User WHERE (User.Name = ?101)",
     "SELECT Id FROM User WHERE (crc48(User.Name) == crc48(?101) AND User.Name == ?101)"},
    {"OtherOperators",
     [] {
         auto query = std::make_unique<DeleteQuery>("T");
         ConditionNodePtr condition = MakeBinary(BinaryOperator::Less, MakeField("T", "A", FieldType::Integer),
                                                 std::make_unique<IntegerNode>(-5));
         // Folds each operator onto the condition with OR, nesting to the left, so the expected
         // text opens one more parenthesis per operator. The integer node -5 is written into the
         // text literally.
         const int32_t ops[] = {BinaryOperator::LessOrEqual, BinaryOperator::NotEqual, BinaryOperator::Greater,
                                BinaryOperator::BitAnd, BinaryOperator::BitOr, BinaryOperator::Like};
         for (int32_t op : ops) {
             condition = MakeBinary(BinaryOperator::Or, std::move(condition),
                                    MakeBinary(op, MakeField("T", "A", FieldType::Integer), MakePlaceholder(101)));
         }
         query->SetCondition(std::move(condition));
         return std::unique_ptr<QueryDescription>(std::move(query));
     },
     "DELETE FROM T WHERE (((((((T.A < -5) OR (T.A <= ?101)) OR (T.A != ?101)) OR (T.A > ?101)) OR "
     "(T.A & ?101)) OR (T.A | ?101)) OR (T.A LIKE ?101))",
     "DELETE FROM T WHERE (((((((T.A < -5) OR (T.A <= ?101)) OR (T.A != ?101)) OR (T.A > ?101)) OR "
     "(T.A & ?101)) OR (T.A | ?101)) OR (T.A LIKE ?101))"},
    {"Update",
     [] {
         auto query = std::make_unique<UpdateQuery>("PartnerVersion", std::vector<std::string>{"AutoDeployState"});
         query->SetCondition(MakeBinary(
             BinaryOperator::And, MakeFieldEqualsPlaceholder("PartnerVersion", "PartnerId", FieldType::Id, 101),
             MakeFieldEqualsPlaceholder("PartnerVersion", "Version", FieldType::Integer, 102)));
         return std::unique_ptr<QueryDescription>(std::move(query));
     },
     "UPDATE PartnerVersion SET AutoDeployState = ? WHERE ((PartnerVersion.PartnerId = ?101) AND "
     "(PartnerVersion.Version = ?102))",
     "UPDATE PartnerVersion SET AutoDeployState = ? WHERE ((PartnerVersion.PartnerId == ?101) AND "
     "(PartnerVersion.Version == ?102))"},
    {"UpdateWithoutCondition",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<UpdateQuery>("T", std::vector<std::string>{"A", "B"})); },
     "UPDATE T SET A = ?, B = ?", "UPDATE T SET A = ?, B = ?"},
    {"DeleteAll", [] { return std::unique_ptr<QueryDescription>(std::make_unique<DeleteQuery>("T")); },
     "DELETE FROM T", "DELETE FROM T"},
    {"Insert",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<InsertQuery>(InsertMode::Insert, "T", std::vector<std::string>{"A", "B"}, 1)); },
     "INSERT INTO T(A, B) VALUES (?, ?)", "INSERT INTO T(A, B) VALUES (?, ?)"},
    {"InsertThreeRows",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<InsertQuery>(InsertMode::Insert, "T", std::vector<std::string>{"A", "B"}, 3)); },
     "INSERT INTO T(A, B) VALUES (?, ?),(?, ?),(?, ?)", "INSERT INTO T(A, B) VALUES (?, ?),(?, ?),(?, ?)"},
    {"Replace",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<InsertQuery>(InsertMode::Replace, "T", std::vector<std::string>{"A"}, 1)); },
     "REPLACE INTO T(A) VALUES (?)", "INSERT OR REPLACE INTO T(A) VALUES (?)"},
    {"InsertOrUpdate",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<InsertQuery>(InsertMode::InsertOrUpdate, "T", std::vector<std::string>{"A", "B"}, 2)); },
     "INSERT INTO T(A, B) VALUES (?, ?),(?, ?) ON DUPLICATE KEY UPDATE A=VALUES(A), B=VALUES(B)",
     "INSERT OR REPLACE INTO T(A, B) VALUES (?, ?),(?, ?)"},
    {"InsertIgnore",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<InsertQuery>(InsertMode::InsertIgnore, "T", std::vector<std::string>{"A"}, 1)); },
     "INSERT IGNORE INTO T(A) VALUES (?)", "INSERT OR IGNORE INTO T(A) VALUES (?)"},
    {"LiteralText",
     [] { return std::unique_ptr<QueryDescription>(std::make_unique<SqlTextQuery>("SELECT 1")); }, "SELECT 1",
     "SELECT 1"},
};

}  // namespace

TEST(QueryRenderingTest, GoldenTextsPerBackend) {
    // Renders every golden description for both backends and compares the results with the exact
    // texts.
    for (const GoldenCase& c : kGolden) {
        SCOPED_TRACE(c.name);
        const auto description = c.make();
        EXPECT_EQ(RenderSql(*description, Backend::MySql), c.mySql);
        EXPECT_EQ(RenderSql(*description, Backend::Sqlite), c.sqlite);
    }
}

TEST(QueryRenderingTest, KeysTellDescriptionsApartAndFollowSetters) {
    std::set<uint64_t> keys;
    for (const GoldenCase& c : kGolden) {
        // The set holds distinct keys only, so its size equals the table's size only if no two
        // golden descriptions share a key.
        keys.insert(c.make()->GetKey());
    }
    EXPECT_EQ(keys.size(), std::size(kGolden));

    // Equal descriptions share their key; every setter recomputes it.
    EXPECT_EQ(SelectAccountById()->GetKey(), SelectAccountById()->GetKey());
    // Setting the limit back to (0, false) must give the plain key again, so the key follows the
    // current settings, not the history of setter calls.
    SelectQuery query("Account", {"Id"});
    const uint64_t plain = query.GetKey();
    query.SetLimit(5, true);
    const uint64_t limited = query.GetKey();
    query.SetLimit(0, false);
    EXPECT_EQ(query.GetKey(), plain);
    query.SetOrderBy("Account.Id ASC");
    EXPECT_NE(query.GetKey(), plain);
    EXPECT_NE(limited, plain);

    // Field types and insert modes count, though some render alike.
    SelectQuery byInteger("T", {"A"});
    // FieldType::Integer and FieldType::Id render alike, as SelectById shows, but must give
    // different keys. The same holds for Replace and InsertOrUpdate, which render alike on SQLite.
    byInteger.SetCondition(MakeFieldEqualsPlaceholder("T", "A", FieldType::Integer, 101));
    SelectQuery byId("T", {"A"});
    byId.SetCondition(MakeFieldEqualsPlaceholder("T", "A", FieldType::Id, 101));
    EXPECT_NE(byInteger.GetKey(), byId.GetKey());
    EXPECT_NE(InsertQuery(InsertMode::Replace, "T", {"A"}).GetKey(),
              InsertQuery(InsertMode::InsertOrUpdate, "T", {"A"}).GetKey());

    // For literal SQL, the key is Crc63OfText of the text itself.
    EXPECT_EQ(SqlTextQuery("SELECT 1").GetKey(), Crc63OfText("SELECT 1"));
}

TEST(QueryRenderingTest, InvalidCodesAreRefusedWhenRendered) {
    // An insert mode code outside the known ones is accepted when the query is built. RenderSql
    // refuses it on both backends with code 105 and the message "Invalid insert type".
    const InsertQuery badInsert(7, "T", {"A"});  // building it is fine
    for (Backend backend : {Backend::MySql, Backend::Sqlite}) {
        try {
            RenderSql(badInsert, backend);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), 105);
            EXPECT_STREQ(e.what(), "Invalid insert type");
        }
    }

    DeleteQuery badBinary("T");
    // A raw binary operator code of 11 is refused by RenderSql with NotImplementedException, whose
    // message names the id.
    badBinary.SetCondition(MakeBinary(11, MakeField("T", "A", FieldType::Integer), MakePlaceholder(101)));
    try {
        RenderSql(badBinary, Backend::MySql);
        ADD_FAILURE() << "no exception";
    } catch (const NotImplementedException& e) {
        EXPECT_NE(std::string(e.what()).find("Unsupported binary operator with id 11"), std::string::npos);
    }

    DeleteQuery badUnary("T");
    // The same holds for a raw unary code of 2, here on SQLite.
    badUnary.SetCondition(std::make_unique<UnaryConditionNode>(2, MakeField("T", "A", FieldType::Integer)));
    try {
        RenderSql(badUnary, Backend::Sqlite);
        ADD_FAILURE() << "no exception";
    } catch (const NotImplementedException& e) {
        EXPECT_NE(std::string(e.what()).find("Unsupported unary operator with id 2"), std::string::npos);
    }
}

TEST(QueryRenderingTest, OrderByToTextWithUnknownDirection) {
    // AssertionRecorder records failed assertions instead of stopping the test. Directions 0 and 1
    // must record none; direction 2 must record one.
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(OrderByToText("T", "A", 0), "T.A ASC");
    EXPECT_EQ(OrderByToText("T", "A", 1), "T.A DESC");
    EXPECT_TRUE(assertions.Expressions().empty());
    // An unknown direction gives the field followed by a blank and no keyword.
    EXPECT_EQ(OrderByToText("T", "A", 2), "T.A ");
    EXPECT_FALSE(assertions.Expressions().empty());
}

/*
 * Checks, on a SQLite file database, what each binder maker puts into parameters 101 and 102. It
 * also checks that binders read their referenced variables at bind time, not when they are made.
 * Compile-time concept checks confirm that the makers accept lvalues but refuse temporaries.
 */
#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "HelpersTestSupport.h"
#include "persistency/schema/ParameterBinder.h"

namespace {

using helperstest::Backend;

// Binders keep references, so they must refuse temporaries.
template <typename T>
concept MakesIntBinder = requires(T&& value) { MakeIntValueNode(std::forward<T>(value)); };
// The pair maker is checked on its first argument only; the second stays a const lvalue.
template <typename T>
concept MakesPairBinder = requires(T&& value, const int32_t& other) { MakeBoundPairNode(std::forward<T>(value), other); };
// An lvalue must be accepted, and a temporary of the same type must fail to compile.
static_assert(MakesIntBinder<int32_t&>);
static_assert(!MakesIntBinder<int32_t>);
static_assert(MakesPairBinder<const std::string&>);
static_assert(!MakesPairBinder<std::string>);

class ParameterBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_database = std::make_unique<helperstest::ScratchDatabase>(Backend::SqliteFile);
        m_connection = m_database->Connect();
    }

    // The values ?101 and ?102 hold after the binder ran, as texts ("NULL"
    // for NULL); integers show as their decimal text.
    std::vector<std::string> BoundValues(const ParameterBinder& binder) {
        // typeof separates an integer from a text, so -42 bound as a number differs from -42 bound
        // as text. ifnull turns NULL into the text NULL.
        auto statement = db::PrepareSqlText(*m_connection, "SELECT typeof(?101) || ':' || ifnull(?101, 'NULL'), "
                                                           "typeof(?102) || ':' || ifnull(?102, 'NULL')");
        binder.Bind(*statement);
        auto rows = statement->Execute();
        EXPECT_TRUE(rows->Next());
        return {rows->GetString(0).Value(), rows->GetString(1).Value()};
    }

    std::unique_ptr<helperstest::ScratchDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

TEST_F(ParameterBinderTest, MakersBindTheirValuesFromParameter101) {
    int32_t number = -42;
    std::string text = "it's";
    OptionalValue<int32_t> unset;
    OptionalValue<int32_t> set = 9;
    UnixTime time = UnixTime::FromSeconds(1700000000);
    bool flag = true;
    int32_t other = 2147483647;

    struct Case {
        const char* name;
        ParameterBinderPtr binder;
        std::vector<std::string> expected;
    };
    // Single-value binders leave parameter 102 unbound, and SQLite reads an unbound parameter as
    // NULL. A bool binds as integer 1 and a time as its second count.
    Case cases[] = {
        {"no value", MakeNoValueNode(), {"null:NULL", "null:NULL"}},
        {"int", MakeIntValueNode(number), {"integer:-42", "null:NULL"}},
        {"text", MakeStringValueNode(text), {"text:it's", "null:NULL"}},
        {"optional unset", MakeOptionalValueNode(unset), {"null:NULL", "null:NULL"}},
        {"optional set", MakeOptionalValueNode(set), {"integer:9", "null:NULL"}},
        {"time", MakeTimeValueNode(time), {"integer:1700000000", "null:NULL"}},
        {"text, int", MakeBoundPairNode(text, number), {"text:it's", "integer:-42"}},
        {"int, text", MakeBoundPairNode(number, text), {"integer:-42", "text:it's"}},
        {"int, int", MakeBoundPairNode(number, other), {"integer:-42", "integer:2147483647"}},
        {"int, bool", MakeBoundPairNode(number, flag), {"integer:-42", "integer:1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoundValues(*c.binder), c.expected) << c.name;
    }
}

TEST_F(ParameterBinderTest, BindersReadTheCallersVariableWhenTheyRun) {
    OptionalValue<int32_t> partner;
    // The binder keeps a reference, so the later assignment of 12 shows at the next bind.
    const auto binder = MakeOptionalValueNode(partner);
    EXPECT_EQ(BoundValues(*binder)[0], "null:NULL");
    partner = 12;
    EXPECT_EQ(BoundValues(*binder)[0], "integer:12");
}

}  // namespace

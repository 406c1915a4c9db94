/*
 * Checks the binder helpers that carry Variant, Json, optional text, flags, times and numbers
 * between C++ values and statement parameters or result columns, on a private in-memory SQLite
 * database. The fixture creates table T; StoredText empties it, lets a lambda bind ?1 of an insert
 * into T.Text, and reads the stored text back. Row runs a select and leaves its result on the
 * first row. Numbers bound into the TEXT column come back as their decimal text.
 */
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include "DbTestSupport.h"
#include <system_error>

#include "base/Exception.h"
#include "db/Binders.h"
#include "db/DbExceptions.h"

using namespace db;

namespace dbtest {

namespace {

// One row of the given SQL (SQLite, in memory).
class BindersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_connection = m_database.Connect();
        RunSql(*m_connection, "CREATE TABLE T(Text TEXT, Number INTEGER, Real REAL)");
    }

    // The result is returned already positioned on its first row; EXPECT rather than ASSERT
    // because the helper returns a value.
    std::unique_ptr<ResultSet> Row(const std::string& select) {
        auto rows = PrepareSqlText(*m_connection, select)->Execute();
        EXPECT_TRUE(rows->Next());
        return rows;
    }

    // Binds with the given binder into T.Text and reads the stored text back.
    template <typename Bind>
    OptionalValue<std::string> StoredText(Bind bind) {
        // Emptying T first makes the select below see exactly the one row just inserted.
        RunSql(*m_connection, "DELETE FROM T");
        auto insert = PrepareSqlText(*m_connection, "INSERT INTO T(Text) VALUES (?1)");
        bind(*insert);
        insert->Execute();
        return Row("SELECT Text FROM T")->GetString(0);
    }

    TestDatabase m_database{Target::SqliteMemory};
    std::unique_ptr<Connection> m_connection;
};

}  // namespace

TEST_F(BindersTest, VariantsBindAndReadByKind) {
    // An undefined Variant binds as NULL.
    EXPECT_FALSE(StoredText([](Statement& s) { BindVariant(1, Variant(), s); }).IsPresent());
    EXPECT_EQ(StoredText([](Statement& s) { BindVariant(1, Variant("x"), s); }).Value(), "x");
    EXPECT_EQ(StoredText([](Statement& s) { BindVariant(1, Variant(int64_t{-7}), s); }).Value(), "-7");

    auto row = Row("SELECT 5, 'text', X'00', NULL, 1.5");
    Variant value;
    ReadVariant(0, value, *row);
    EXPECT_EQ(value, Variant(int64_t{5}));
    ReadVariant(1, value, *row);
    EXPECT_EQ(value, Variant("text"));
    ReadVariant(2, value, *row);
    // The one-byte blob X'00' reads back as a string holding a single zero byte.
    EXPECT_EQ(value, Variant(std::string(1, '\0')));
    ReadVariant(3, value, *row);
    EXPECT_TRUE(value.IsUndefined());
    try {
        // 1.5 is a real value, which ReadVariant rejects.
        ReadVariant(4, value, *row);
        ADD_FAILURE() << "no exception";
    } catch (const DbException& e) {
        EXPECT_STREQ(e.what(), "Database value type #3 is not supported by Variant.");
    }
}

TEST_F(BindersTest, JsonIsStoredCompactAndReadBack) {
    Json::Value object;
    object["b"] = 1;
    object["a"] = Json::Value(Json::arrayValue);
    object["a"].append("x y");
    object["c"] = 0.25;
    // Keys come out sorted, without spaces and with a trailing newline.
    const std::string stored = StoredText([&](Statement& s) { BindJson(1, object, s); }).Value();
    // The same text as jsoncpp's FastWriter writes.
    EXPECT_EQ(stored, "{\"a\":[\"x y\"],\"b\":1,\"c\":0.25}\n");

    // A null value, an empty object and an empty array are all stored as NULL.
    for (const Json::Value& empty : {Json::Value(), Json::Value(Json::objectValue), Json::Value(Json::arrayValue)}) {
        EXPECT_FALSE(StoredText([&](Statement& s) { BindJson(1, empty, s); }).IsPresent());
    }

    Json::Value read;
    ReadJson(0, read, *Row("SELECT '{\"a\": [1, 2]}'"));
    EXPECT_EQ(read["a"][1].asInt(), 2);
    // A NULL column reads back as a null Json value.
    ReadJson(0, read, *Row("SELECT NULL"));
    EXPECT_TRUE(read.isNull());
    try {
        // Text that doesn't parse as Json throws CorruptDatabaseException quoting the stored text.
        ReadJson(0, read, *Row("SELECT '{broken'"));
        ADD_FAILURE() << "no exception";
    } catch (const CorruptDatabaseException& e) {
        EXPECT_STREQ(e.what(), "Value '{broken' isn't Json value");
    }
}

TEST_F(BindersTest, TextReadersKeepNullAndEmptyApart) {
    auto row = Row("SELECT NULL, '', 'x'");
    std::string text = "old";
    // ReadString turns NULL into "", replacing "old"; ReadOptionalText instead keeps NULL absent
    // and '' present.
    ReadString(0, text, *row);
    EXPECT_EQ(text, "");
    OptionalValue<std::string> optional;
    ReadOptionalText(0, optional, *row);
    EXPECT_FALSE(optional.IsPresent());
    ReadOptionalText(1, optional, *row);
    EXPECT_TRUE(optional.IsPresent());

    OptionalNonEmptyString nonEmpty("old");
    // NULL leaves the OptionalNonEmptyString unspecified.
    ReadOptionalString(0, nonEmpty, *row);
    EXPECT_FALSE(nonEmpty.IsSpecified());
    ReadOptionalString(2, nonEmpty, *row);
    EXPECT_EQ(nonEmpty, std::string("x"));
    OptionalValue<OptionalNonEmptyString> wrapped;
    ReadOptionalString(2, wrapped, *row);
    EXPECT_TRUE(wrapped.IsPresent());
    ReadOptionalString(0, wrapped, *row);
    EXPECT_FALSE(wrapped.IsPresent());
    // An empty text is no OptionalNonEmptyString.
    EXPECT_THROW(ReadOptionalString(1, nonEmpty, *row), std::system_error);
    // The required reader throws on NULL.
    EXPECT_THROW(ReadRequiredNonEmptyString(0, nonEmpty, *row), std::system_error);

    // An unspecified value binds as NULL, while the required binder throws for it.
    EXPECT_FALSE(StoredText([](Statement& s) { BindOptionalNonEmptyString(1, OptionalNonEmptyString(), s); })
                     .IsPresent());
    EXPECT_EQ(StoredText([](Statement& s) { BindRequiredNonEmptyString(1, OptionalNonEmptyString("v"), s); })
                  .Value(),
              "v");
    EXPECT_THROW(StoredText([](Statement& s) { BindRequiredNonEmptyString(1, OptionalNonEmptyString(), s); }),
                 std::system_error);
}

TEST_F(BindersTest, FlagsTimesAndOptionalNumbers) {
    auto row = Row("SELECT NULL, 0, 1, 1700000000, 4294967295");
    bool flag = true;
    // ReadRequiredBool reads NULL as false.
    ReadRequiredBool(0, flag, *row);
    EXPECT_FALSE(flag);
    OptionalValue<bool> optionalFlag;
    ReadBool(2, optionalFlag, *row);
    EXPECT_TRUE(optionalFlag.IsPresent() && optionalFlag.Value());
    ReadBool(0, optionalFlag, *row);
    EXPECT_FALSE(optionalFlag.IsPresent());

    UnixTime time;
    // ReadIntegerAs fills the UnixTime with the integer as seconds.
    ReadIntegerAs(3, time, *row);
    EXPECT_EQ(time.Seconds(), 1700000000);
    OptionalValue<UnixTime> optionalTime;
    ReadOptionalTime(0, optionalTime, *row);
    EXPECT_FALSE(optionalTime.IsPresent());

    OptionalValue<int32_t> small;
    ReadOptionalInt32(1, small, *row);
    EXPECT_EQ(small.Value(), 0);
    // 4294967295 is 2^32 - 1, above INT32_MAX but within int64.
    EXPECT_THROW(ReadOptionalInt32(4, small, *row), DbException);  // too large for 32 bits
    OptionalValue<int64_t> large;
    ReadOptionalInt64(4, large, *row);
    EXPECT_EQ(large.Value(), 4294967295LL);

    // The uint32 maximum is stored as 4294967295, not as a negative number.
    EXPECT_EQ(StoredText([](Statement& s) { BindOptionalUInt32(1, OptionalValue<uint32_t>(4294967295u), s); })
                  .Value(),
              "4294967295");
    EXPECT_FALSE(StoredText([](Statement& s) { BindOptionalInt32(1, OptionalValue<int32_t>(), s); }).IsPresent());
    // BindTime writes seconds, here beyond 32 bits.
    EXPECT_EQ(StoredText([](Statement& s) { BindTime(1, UnixTime::FromSeconds(5000000000LL), s); }).Value(),
              "5000000000");
}

}  // namespace dbtest

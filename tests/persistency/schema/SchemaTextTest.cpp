/*
 * Checks the SQL text the schema layer renders for both the MySQL and SQLite back ends: column
 * types, CREATE TABLE statements, enumeration tables with their values, indexes, foreign keys,
 * mutability and range-check triggers, and the range checks derived from column types. Most tests
 * read tables from the declared management schema that the fixture holds. The others build a small
 * schema with TableDeclaration so they can set index prefixes or use types that cannot be indexed.
 * Rendering that cannot succeed is expected to throw SpecificException<105> with a given message.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Exception.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchemaText.h"
#include "persistency/schema/SchemaRules.h"
#include "persistency/schema/SqliteSchemaText.h"
#include "persistency/schema/TableDeclaration.h"

namespace {

// Only the name, type and type argument are set, so the rendered type depends on nothing else; the
// name is always C.
ColumnDefinition MakeColumn(FieldType type, Variant argument = Variant()) {
    ColumnDefinition column;
    column.Name = "C";
    column.Type = type;
    column.TypeArgument = argument;
    return column;
}

TEST(SchemaTextTest, ColumnTypesOnBothBackEnds) {
    struct Case {
        ColumnDefinition column;
        std::string mySql;
        std::string sqlite;
    };
    // Text with argument 255 renders as VARCHAR(255) on MySQL, while 256 already renders as
    // TEXT(256), which places the cutoff between those two lengths. SQLite renders every text
    // length as plain TEXT. The enumeration column takes its enumeration's name as its argument.
    const Case cases[] = {
        {MakeColumn(FieldType::Id), "BIGINT UNSIGNED", "INTEGER"},
        {MakeColumn(FieldType::Enumeration, "E"), "INTEGER", "INTEGER"},
        {MakeColumn(FieldType::Time), "INT UNSIGNED", "INTEGER"},
        {MakeColumn(FieldType::Size), "BIGINT UNSIGNED", "INTEGER"},
        {MakeColumn(FieldType::Quantity), "INTEGER UNSIGNED", "INTEGER"},
        {MakeColumn(FieldType::Text, int64_t{255}), "VARCHAR(255)", "TEXT"},
        {MakeColumn(FieldType::Text, int64_t{256}), "TEXT(256)", "TEXT"},
        {MakeColumn(FieldType::Blob), "BLOB", "BLOB"},
        {MakeColumn(FieldType::Flags), "INTEGER", "INTEGER"},
        {MakeColumn(FieldType::Integer), "INTEGER", "INTEGER"},
        {MakeColumn(FieldType::Boolean), "TINYINT", "INTEGER"},
        {MakeColumn(FieldType::Hash), "BLOB", "BLOB"},
        {MakeColumn(FieldType::Json), "JSON", "TEXT"},
        {MakeColumn(FieldType::BigInteger), "BIGINT", "INTEGER"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MySqlColumnType(c.column), c.mySql) << FieldTypeToString(c.column.Type);
        EXPECT_EQ(SqliteColumnType(c.column), c.sqlite) << FieldTypeToString(c.column.Type);
    }
    // Type 0 prints as Undefined in the message, so rendering an unset type throws code 105
    // instead of producing any text.
    try {
        MySqlColumnType(MakeColumn(static_cast<FieldType>(0)));
        FAIL() << "an unknown type was rendered";
    } catch (const SpecificException<105>& e) {
        EXPECT_STREQ(e.what(), "Unsupported data type: Undefined");
    }
}

// Each test gets its own freshly declared management schema. Table expects a declared name,
// because the result of FindTable is dereferenced directly.
class DeclaredSchemaText : public ::testing::Test {
protected:
    const SchemaDefinition m_schema = DeclareManagementDatabaseSchema();
    const TableDefinition& Table(const std::string& name) { return *m_schema.FindTable(name); }
};

// MySQL keeps references out of the CREATE TABLE text. SQLite names each constraint after its
// kind, table and column, and places each reference inside the column definition. A reference that
// is not immutable is deferred to commit.
TEST_F(DeclaredSchemaText, CreateTableTexts) {
    EXPECT_EQ(MySqlCreateTableText(Table("ViewDeliveryRecipient")),
              "CREATE TABLE IF NOT EXISTS ViewDeliveryRecipient(Id BIGINT UNSIGNED PRIMARY KEY AUTO_INCREMENT, "
              "UserId BIGINT UNSIGNED NOT NULL, ViewDeliveryId BIGINT UNSIGNED NOT NULL);");
    EXPECT_EQ(SqliteCreateTableText(m_schema, Table("ViewDeliveryRecipient")),
              "CREATE TABLE IF NOT EXISTS ViewDeliveryRecipient("
              "Id INTEGER CONSTRAINT PK_ViewDeliveryRecipient PRIMARY KEY AUTOINCREMENT, "
              "UserId INTEGER CONSTRAINT NN_ViewDeliveryRecipient_UserId NOT NULL "
              "CONSTRAINT FK_ViewDeliveryRecipient_UserId REFERENCES User(Id) DEFERRABLE INITIALLY DEFERRED, "
              "ViewDeliveryId INTEGER CONSTRAINT NN_ViewDeliveryRecipient_ViewDeliveryId NOT NULL "
              "CONSTRAINT FK_ViewDeliveryRecipient_ViewDeliveryId REFERENCES ViewDelivery(Id) "
              "DEFERRABLE INITIALLY DEFERRED);");
    // Immutable references are checked at once; enumeration columns refer to their value table.
    EXPECT_EQ(SqliteCreateTableText(m_schema, Table("NotificationTransport")),
              "CREATE TABLE IF NOT EXISTS NotificationTransport("
              "Id INTEGER CONSTRAINT PK_NotificationTransport PRIMARY KEY AUTOINCREMENT, "
              "PartnerId INTEGER CONSTRAINT NN_NotificationTransport_PartnerId NOT NULL "
              "CONSTRAINT FK_NotificationTransport_PartnerId REFERENCES Partner(Id), "
              "Type INTEGER CONSTRAINT NN_NotificationTransport_Type NOT NULL "
              "CONSTRAINT FK_NotificationTransport_Type REFERENCES NotificationTransportType(Id), "
              "Parameters TEXT CONSTRAINT NN_NotificationTransport_Parameters NOT NULL);");
    // The MySQL column text for a nullable text column carries its collation and an explicit NULL.
    EXPECT_EQ(MySqlColumnText(*Table("User").FindColumn("EmailAddress")),
              "EmailAddress VARCHAR(255) COLLATE utf8_general_ci NULL");
}

// Each enumeration renders as a create statement followed by one insert that lists every value,
// numbered from 1. MySQL quotes the values in double quotes and uses INSERT IGNORE, while SQLite
// uses single quotes and INSERT OR IGNORE, so applying the text again adds no duplicate rows. An
// enumeration without values yields only the create statement.
TEST_F(DeclaredSchemaText, EnumerationTexts) {
    const EnumerationDefinition& mode = *m_schema.FindEnumeration("StorageNodeMode");
    const std::vector<std::string> mySql = MySqlEnumerationTexts(mode);
    ASSERT_EQ(mySql.size(), 2u);
    EXPECT_EQ(mySql[0], "CREATE TABLE IF NOT EXISTS StorageNodeMode(Id INTEGER PRIMARY KEY, Value TEXT);");
    EXPECT_EQ(mySql[1], "INSERT IGNORE INTO StorageNodeMode(Id, Value) VALUES (1, \"Operable\"), (2, \"OutOfService\");");
    const std::vector<std::string> sqlite = SqliteEnumerationTexts(mode);
    ASSERT_EQ(sqlite.size(), 2u);
    EXPECT_EQ(sqlite[1], "INSERT OR IGNORE INTO StorageNodeMode(Id, Value) VALUES (1, 'Operable'), (2, 'OutOfService');");
    EnumerationDefinition empty;
    empty.Name = "Nothing";
    EXPECT_EQ(MySqlEnumerationTexts(empty).size(), 1u);
}

// Indexes[0] is the first index in the declared management schema, a unique index on User. MySQL
// gives the text column Name a prefix of 50, while SQLite lists the columns without prefixes.
TEST_F(DeclaredSchemaText, IndexTexts) {
    EXPECT_EQ(MySqlCreateIndexText(m_schema, m_schema.Indexes[0]),
              "CREATE UNIQUE INDEX U_IDX__Usr__PrtnId_Nm_RmvlTm ON User(PartnerId ASC, Name (50) ASC, "
              "RemovalTime ASC)");
    EXPECT_EQ(SqliteCreateIndexText(m_schema.Indexes[0]),
              "CREATE UNIQUE INDEX IF NOT EXISTS U_IDX__Usr__PrtnId_Nm_RmvlTm ON User(PartnerId ASC, Name ASC, "
              "RemovalTime ASC)");
    // The three indexes on T are stored in declaration order, so Indexes[0], [1] and [2] cover
    // Name, Data and Doc.
    SchemaDefinition schema;
    TableDeclaration table(schema, "T");
    table.Text("Name", 300);
    table.Add("Data", FieldType::Blob);
    table.Add("Doc", FieldType::Json);
    table.Index({{"Name", Descending}});
    table.Index({"Data"});
    table.Index({"Doc"});
    // With no prefix set, MySQL uses the declared text length of 300 as the prefix. Setting
    // PrefixLength{20, true} replaces it with 20.
    EXPECT_EQ(MySqlCreateIndexText(schema, schema.Indexes[0]), "CREATE INDEX IDX__T__Nm ON T(Name (300) DESC)");
    schema.Indexes[0].Columns[0].Prefix = PrefixLength{20, true};
    EXPECT_EQ(MySqlCreateIndexText(schema, schema.Indexes[0]), "CREATE INDEX IDX__T__Nm ON T(Name (20) DESC)");
    // A blob without a length cannot be indexed on MySQL; with one it can.
    EXPECT_THROW(MySqlCreateIndexText(schema, schema.Indexes[1]), SpecificException<105>);
    schema.Indexes[1].Columns[0].Prefix = PrefixLength{16, true};
    EXPECT_EQ(MySqlCreateIndexText(schema, schema.Indexes[1]), "CREATE INDEX IDX__T__Dt ON T(Data (16) ASC)");
    // Json columns are refused by both back ends with the same message. Pass 0 renders for MySQL
    // and pass 1 renders for SQLite.
    for (int backEnd = 0; backEnd < 2; ++backEnd) {
        try {
            if (backEnd == 0) MySqlCreateIndexText(schema, schema.Indexes[2]);
            else SqliteCreateIndexText(schema.Indexes[2]);
            FAIL() << "a Json column was indexed";
        } catch (const SpecificException<105>& e) {
            EXPECT_STREQ(e.what(), "Can't create index for column with type: Json");
        }
    }
}

// ForeignKeysOf yields keys only for targets declared in the schema it is given. The two keys of
// ViewDelivery are joined into one ALTER TABLE statement.
TEST_F(DeclaredSchemaText, ForeignKeysLeaveOutUndeclaredTargets) {
    const std::vector<ForeignKeyRule> keys = ForeignKeysOf(m_schema, Table("ViewDelivery"));
    EXPECT_EQ(MySqlAddForeignKeysText("ViewDelivery", keys),
              "ALTER TABLE ViewDelivery ADD CONSTRAINT FK_ViewDelivery_UserId FOREIGN KEY (UserId) REFERENCES "
              "User(Id), ADD CONSTRAINT FK_ViewDelivery_ViewId FOREIGN KEY (ViewId) REFERENCES UserView(Id)");
    // A declaration without the account tables leaves ShortLink.AccountId
    // without its key; AutoDeployState refers to an enumeration whose values
    // are not declared.
    SchemaDefinition withoutAccounts;
    // Only the enumerations and the partner and user tables are declared here. ShortLink exists,
    // but the table it refers to does not, so ShortLink gets no key.
    DeclareManagementEnumerations(withoutAccounts);
    DeclarePartnerAndUserTables(withoutAccounts);
    EXPECT_TRUE(ForeignKeysOf(withoutAccounts, *withoutAccounts.FindTable("ShortLink")).empty());
    // The enumeration named by PartnerVersion.AutoDeployState has no declared values, so no key is
    // made for it.
    for (const ForeignKeyRule& key : ForeignKeysOf(m_schema, Table("PartnerVersion"))) {
        EXPECT_NE(key.Column, "AutoDeployState");
    }
    ASSERT_EQ(ForeignKeysOf(m_schema, Table("ShortLink")).size(), 1u);
    ASSERT_EQ(ForeignKeysOf(m_schema, Table("ReservedStorage")).size(), 1u);
    // AccountNode's only key is that of its role enumeration.
    EXPECT_EQ(ForeignKeysOf(m_schema, Table("AccountNode")).size(), 1u);
}

// Mutability triggers run before an update and refuse any change to an immutable column. MySQL
// compares with the null-safe <=> and uses SIGNAL SQLSTATE '45000', while SQLite uses IS NOT with
// RAISE(ABORT). A table without immutable columns, such as ViewDelivery, yields an empty string.
TEST_F(DeclaredSchemaText, TriggerTexts) {
    EXPECT_EQ(MySqlMutabilityTriggerText(Table("NotificationInactiveRule")),
              "CREATE TRIGGER TRG_Mutability_NotificationInactiveRule BEFORE UPDATE ON NotificationInactiveRule "
              "FOR EACH ROW BEGIN IF NOT (NEW.PartnerId <=> OLD.PartnerId) THEN SIGNAL SQLSTATE '45000' SET "
              "MESSAGE_TEXT = 'NotificationInactiveRule.PartnerId can not be changed.'; END IF; IF NOT (NEW.RuleId "
              "<=> OLD.RuleId) THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'NotificationInactiveRule.RuleId can "
              "not be changed.'; END IF; END");
    EXPECT_EQ(SqliteMutabilityTriggerText(Table("NotificationInactiveRule")),
              "CREATE TRIGGER IF NOT EXISTS TRG_Mutability_NotificationInactiveRule BEFORE UPDATE ON "
              "NotificationInactiveRule FOR EACH ROW BEGIN SELECT RAISE(ABORT, 'NotificationInactiveRule.PartnerId "
              "can not be changed.') WHERE NEW.PartnerId IS NOT OLD.PartnerId; SELECT RAISE(ABORT, "
              "'NotificationInactiveRule.RuleId can not be changed.') WHERE NEW.RuleId IS NOT OLD.RuleId; END");
    EXPECT_TRUE(MySqlMutabilityTriggerText(Table("ViewDelivery")).empty());
    // Passing true renders the insert trigger and false renders the update trigger, with _Insert
    // or _Update appended to the name. MySQL first tests the OR of all conditions, then tests each
    // one again to choose its message. SQLite has one RAISE per column. Text length is measured
    // with CHAR_LENGTH on MySQL and with length on SQLite, and Flags must stay within 0 to
    // 2147483647.
    EXPECT_EQ(MySqlCheckTriggerText(Table("LocationInfo"), true),
              "CREATE TRIGGER TRG_Check_LocationInfo_Insert AFTER INSERT ON LocationInfo FOR EACH ROW BEGIN "
              "IF NEW.Id < 1 OR CHAR_LENGTH(NEW.Name) > 50 OR NEW.Flags < 0 OR NEW.Flags > 2147483647 THEN "
              "IF NEW.Id < 1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'LocationInfo.Id is out of range'; "
              "END IF; IF CHAR_LENGTH(NEW.Name) > 50 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
              "'LocationInfo.Name is longer than 50'; END IF; IF NEW.Flags < 0 OR NEW.Flags > 2147483647 THEN "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'LocationInfo.Flags is out of range'; END IF; END IF; "
              "END");
    EXPECT_EQ(SqliteCheckTriggerText(Table("LocationInfo"), false),
              "CREATE TRIGGER IF NOT EXISTS TRG_Check_LocationInfo_Update AFTER UPDATE ON LocationInfo FOR EACH "
              "ROW BEGIN SELECT RAISE(ABORT, 'LocationInfo.Id is out of range') WHERE NEW.Id < 1; SELECT "
              "RAISE(ABORT, 'LocationInfo.Name is longer than 50') WHERE length(NEW.Name) > 50; SELECT "
              "RAISE(ABORT, 'LocationInfo.Flags is out of range') WHERE NEW.Flags < 0 OR NEW.Flags > 2147483647; "
              "END");
}

// Bounds come from the column types. The implicit Id and the referencing Ref start at 1, while the
// free Id starts at 0. Time and Quantity stop at 4294967295, Flags stops at 2147483647, Boolean
// runs from 0 to 1, and Size has no maximum. Hash, Integer and the enumeration column get no rule,
// which leaves eight rules in column order, with Id first.
TEST(ValueCheckTest, BoundsFollowTheColumnTypes) {
    SchemaDefinition schema;
    TableDeclaration table(schema, "T");
    table.Add("Ref", FieldType::Id).References("T");
    table.Add("Free", FieldType::Id);
    table.Add("When", FieldType::Time);
    table.Add("Count", FieldType::Quantity);
    table.Add("Bytes", FieldType::Size);
    table.Add("Bits", FieldType::Flags);
    table.Add("Yes", FieldType::Boolean);
    table.Add("Digest", FieldType::Hash).Nullable();
    table.Add("Number", FieldType::Integer);
    table.Enumeration("Kind", "K");
    struct Expected {
        std::string column;
        std::optional<int64_t> minimum;
        std::optional<int64_t> maximum;
    };
    const Expected expected[] = {
        {"Id", 1, std::nullopt},     {"Ref", 1, std::nullopt},  {"Free", 0, std::nullopt},
        {"When", 0, 4294967295LL},   {"Count", 0, 4294967295LL}, {"Bytes", 0, std::nullopt},
        {"Bits", 0, 2147483647LL},   {"Yes", 0, 1},
    };
    // The schema holds only T, so Tables[0] is T.
    const std::vector<ValueCheckRule> checks = ValueChecksOf(schema.Tables[0]);
    ASSERT_EQ(checks.size(), std::size(expected));
    for (size_t i = 0; i < checks.size(); ++i) {
        EXPECT_EQ(checks[i].Column, expected[i].column);
        EXPECT_EQ(checks[i].Minimum, expected[i].minimum) << checks[i].Column;
        EXPECT_EQ(checks[i].Maximum, expected[i].maximum) << checks[i].Column;
    }
}

}  // namespace

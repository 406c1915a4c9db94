/*
 * Tests the schema model in memory, without a database. It covers field type names, the defaults
 * of the definition types, the errors TableDeclaration raises, index name shortening, the name
 * getters, and the shape of the declared management schema.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "persistency/schema/FieldType.h"
#include "persistency/schema/IndexName.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/TableDeclaration.h"
#include "tests/support/AssertionRecorder.h"

namespace {

TEST(FieldTypeTest, NamesEveryTypeAndAssertsOnOthers) {
    // Values 1 to 13 are the named field types, checked one by one.
    const std::vector<std::pair<int, std::string>> names = {
        {1, "Id"},      {2, "Enumeration"}, {3, "Time"},     {4, "Size"},     {5, "Quantity"},
        {6, "Text"},    {7, "Blob"},        {8, "Flags"},    {9, "Integer"},  {10, "Boolean"},
        {11, "Hash"},   {12, "Json"},       {13, "BigInteger"}};
    for (const auto& [value, name] : names) {
        EXPECT_EQ(FieldTypeToString(static_cast<FieldType>(value)), name);
    }
    // The recorder collects the assertion each unknown value raises. Two out-of-range values, 0
    // and 14, give two entries.
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(FieldTypeToString(static_cast<FieldType>(0)), "Undefined");
    EXPECT_EQ(FieldTypeToString(static_cast<FieldType>(14)), "Undefined");
    EXPECT_EQ(assertions.Expressions().size(), 2u);
}

TEST(SchemaModelTest, DefaultsAreEmptyMutableAndNotNull) {
    const ColumnDefinition column;
    EXPECT_TRUE(column.Name.empty());
    // A default column has type 0, which is outside the named values and prints as "Undefined".
    EXPECT_EQ(static_cast<int>(column.Type), 0);
    EXPECT_TRUE(column.TypeArgument.IsUndefined());
    EXPECT_FALSE(column.Nullable);
    EXPECT_FALSE(column.PrimaryKey);
    EXPECT_FALSE(column.CaseInsensitive);
    EXPECT_EQ(column.Mutability, Mutable);
    EXPECT_FALSE(column.ForeignKey.has_value());
    const SchemaDefinition schema;
    EXPECT_TRUE(schema.Tables.empty() && schema.FullTextTables.empty() && schema.Enumerations.empty() &&
                schema.Indexes.empty());
    EXPECT_FALSE(IndexColumnDefinition().Prefix.IsSpecified);
}

TEST(SchemaModelTest, DeclarationErrorsNameTheTableOrColumn) {
    SchemaDefinition schema;
    TableDeclaration table(schema, "Thing");
    table.Text("Name", 10);
    try {
        // An index over an undeclared column throws, and the message names it as Table.Column.
        table.Index({"Missing"});
        FAIL() << "an index over an undeclared column was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Index column Thing.Missing is not declared.");
    }
    // Declaring a column name twice throws even with another type. A second table of the same name
    // in the same schema throws as well.
    EXPECT_THROW(table.Add("Name", FieldType::Integer), Exception);
    EXPECT_THROW(TableDeclaration(schema, "Thing"), Exception);
}

TEST(IndexNameTest, ShortensTheLongNames) {
    struct Case {
        std::string table;
        bool unique;
        std::vector<std::string> columns;
        std::string name;
    };
    // A name is U_IDX__ for a unique index or IDX__ otherwise, then the table part, "__", and the
    // column parts joined by "_". The expected values drop lower-case vowels and cut each part to
    // four characters. For example, "Partner" gives "Prtnr" and then "Prtn", "Delivery" gives
    // "Dlvr", and the capital in "Until" stays.
    const std::vector<Case> cases = {
        {"User", true, {"PartnerId", "Name", "RemovalTime"}, "U_IDX__Usr__PrtnId_Nm_RmvlTm"},
        {"User", false, {"EmailAddress"}, "IDX__Usr__EmlAddr"},
        {"ViewDelivery", false, {"Active", "NextSendingTime"}, "IDX__VwDlvr__Actv_NxtSndnTm"},
        {"ViewDeliveryRecipient", true, {"ViewDeliveryId", "UserId"}, "U_IDX__VwDlvrRcpn__VwDlvrId_UsrId"},
        {"PartnerVersion", false, {"ActiveUntil"}, "IDX__PrtnVrsn__ActvUntl"},
        {"StorageNodeGroup", false, {"PartnerId", "LocationId"}, "IDX__StrgNdGrp__PrtnId_LctnId"},
    };
    for (const Case& c : cases) {
        IndexDefinition index;
        index.TableName = c.table;
        index.Unique = c.unique;
        for (const std::string& column : c.columns) {
            IndexColumnDefinition definition;
            definition.ColumnName = column;
            index.Columns.push_back(definition);
        }
        EXPECT_EQ(MakeIndexName(index), c.name);
    }
    // A part that starts in lower case is cut as well; digits count as letters.
    EXPECT_EQ(ShortenIndexName("abcdefg_X12345"), "bcdf_X123");
}

TEST(SchemaNamesTest, GettersReturnTheirNames) {
    EXPECT_EQ(UserTableName(), "User");
    EXPECT_EQ(PartnerVersionTableName(), "PartnerVersion");
    EXPECT_EQ(MultiPurposeTokenTableName(), "MultiPurposeToken");
    EXPECT_EQ(ViewDeliveryRecipientTableName(), "ViewDeliveryRecipient");
    EXPECT_EQ(CabinetStorageNodeIdColumnName(), "CabinetStorageNodeId");
    EXPECT_EQ(TokenTypeColumnName(), "TokenType");
    EXPECT_EQ(ViewDeliveryRecipientJoinText(),
              "ViewDeliveryRecipient JOIN ViewDelivery ON ViewDelivery.Id = ViewDeliveryRecipient.ViewDeliveryId");
}

TEST(ManagementSchemaTest, EveryTableStartsWithItsKeyAndIndexesKnownColumns) {
    const SchemaDefinition schema = DeclareManagementDatabaseSchema();
    // Each of the 42 tables must start with a primary key column named Id.
    EXPECT_EQ(schema.Tables.size(), 42u);
    for (const TableDefinition& table : schema.Tables) {
        ASSERT_FALSE(table.Columns.empty()) << table.Name;
        EXPECT_EQ(table.Columns[0].Name, "Id") << table.Name;
        EXPECT_TRUE(table.Columns[0].PrimaryKey) << table.Name;
        for (const ColumnDefinition& column : table.Columns) {
            // An enumeration column carries a text argument. A text column carries an integer
            // argument, as in Text("Name", 10) above.
            if (column.Type == FieldType::Enumeration) {
                EXPECT_EQ(column.TypeArgument.GetKind(), Variant::Text) << table.Name << "." << column.Name;
            }
            if (column.Type == FieldType::Text) {
                EXPECT_EQ(column.TypeArgument.GetKind(), Variant::Integer) << table.Name << "." << column.Name;
            }
        }
    }
    // Jobs are stored member by member: every column but the key may be NULL.
    const TableDefinition* job = schema.FindTable("Job");
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->Columns.size(), 19u);
    // The loop starts at 1 so that the key column, which is not nullable, is skipped.
    for (size_t i = 1; i < job->Columns.size(); ++i) EXPECT_TRUE(job->Columns[i].Nullable) << job->Columns[i].Name;
    const TableDefinition* user = schema.FindTable("User");
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(user->Columns.size(), 18u);
    // PhoneNumber is the last of the 18 User columns.
    EXPECT_EQ(user->Columns[17].Name, "PhoneNumber");
    EXPECT_EQ(user->FindColumn("PartnerId")->Mutability, Immutable);
    EXPECT_TRUE(user->FindColumn("EmailAddress")->CaseInsensitive);
    const TableDefinition* version = schema.FindTable("PartnerVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->Columns.size(), 30u);

    // The fill form adds to what a declaration holds already.
    SchemaDefinition extended;
    // The temporary declaration adds "Extra" to extended. The filling overload then appends the 42
    // tables after it, giving 43.
    TableDeclaration(extended, "Extra");
    DeclareManagementDatabaseSchema(extended);
    EXPECT_EQ(extended.Tables.size(), 43u);
    EXPECT_EQ(extended.Tables[0].Name, "Extra");
}

}  // namespace

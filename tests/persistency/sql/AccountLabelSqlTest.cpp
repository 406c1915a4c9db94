/*
 * Runs the label persistency against a real database built from the management schema. Labels and
 * label-to-account links are added, looked up, enumerated and removed, and the exact texts of the
 * not-found errors are checked. The fixture creates the persistency only when the base setup
 * produced a connection, and every test skips otherwise. Link enumerations are drained into id
 * vectors so their order can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/AccountLabelPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class AccountLabelSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // m_connection stays null when no database is available for the backend, which is why each
        // test starts with a skip check.
        if (m_connection) m_labels = std::make_unique<AccountLabelPersistencySql>(*m_connection);
    }
    void TearDown() override {
        // Released before the base teardown, since the persistency was built over *m_connection.
        m_labels.reset();
        SqlPersistencyTest::TearDown();
    }

    // Reads the iterator until Next returns false, keeping the order the query produced.
    static std::vector<int32_t> Drain(std::unique_ptr<IForwardIterator<int32_t>> rows) {
        std::vector<int32_t> ids;
        int32_t id = 0;
        while (rows->Next(id)) ids.push_back(id);
        return ids;
    }

    std::unique_ptr<AccountLabelPersistencySql> m_labels;
};

TEST_P(AccountLabelSqlTest, LabelsAndLinksRoundTripInLinkOrder) {
    if (!m_connection) GTEST_SKIP();
    AccountLabelInfo vip("vip");
    vip.Id = 77;
    // The preset Id 77 is ignored: the database assigns the key and AddLabel returns it.
    const int32_t vipId = m_labels->AddLabel(vip);
    EXPECT_NE(vipId, 77);
    const int32_t eu = m_labels->AddLabel(AccountLabelInfo("eu"));
    EXPECT_EQ(m_labels->GetLabel(vipId).Label, "vip");
    EXPECT_EQ(m_labels->GetLabelByName("eu").Id, eu);
    // Label names are unique, so a second "vip" is refused by a unique key.
    EXPECT_THROW(m_labels->AddLabel(AccountLabelInfo("vip")), db::UniqueKeyConstraintException);

    const int32_t l1 = m_labels->AddLabelToAccount(vipId, 500);
    m_labels->AddLabelToAccount(eu, 500);
    m_labels->AddLabelToAccount(vipId, 300);
    // The same label on the same account twice is refused as well.
    EXPECT_THROW(m_labels->AddLabelToAccount(vipId, 300), db::UniqueKeyConstraintException);
    // The account id is the first column written, the label id the second.
    EXPECT_EQ(QueryInt("SELECT AccountId FROM AccountLabelToAccount WHERE Id = " + std::to_string(l1)), 500);
    EXPECT_EQ(m_labels->GetLabelToAccount(l1).LabelId, vipId);

    // Links come back in the order they were added: account 500 before 300, vip before eu.
    EXPECT_THAT(Drain(m_labels->EnumerateLabelAccounts(vipId)), ElementsAre(500, 300));
    EXPECT_THAT(Drain(m_labels->EnumerateAccountLabels(500)), ElementsAre(vipId, eu));
    // An id that no label has gives an empty enumeration, not an error.
    EXPECT_TRUE(Drain(m_labels->EnumerateLabelAccounts(eu + 100)).empty());

    m_labels->RemoveLabelFromAccount(vipId, 500);
    // Removing a link that is already gone throws, and the failed query follows the prefix.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { m_labels->RemoveLabelFromAccount(vipId, 500); }),
                StartsWith("Entity to delete was not found. Query: "));
    m_labels->RemoveAccountLabels(500);
    // Removing the labels of an account that has none left does not throw.
    m_labels->RemoveAccountLabels(500);
    std::vector<int32_t> accounts;
    auto links = m_labels->EnumerateLabelToAccount();
    AccountLabelToAccountInfo link;
    while (links->Next(link)) accounts.push_back(link.AccountId);
    EXPECT_THAT(accounts, ElementsAre(300));
}

TEST_P(AccountLabelSqlTest, MissesAndMigratedRows) {
    if (!m_connection) GTEST_SKIP();
    // Quotes in the name pass through as a bound value and come back unchanged.
    AccountLabelInfo migrated("it's \"quoted\"");
    migrated.Id = 40;
    // InsertLabel and InsertLabelToAccount keep the given ids 40 and 12, unlike AddLabel.
    m_labels->InsertLabel(migrated);
    AccountLabelToAccountInfo link(40, 9);
    link.Id = 12;
    m_labels->InsertLabelToAccount(link);
    EXPECT_EQ(m_labels->GetLabelByName("it's \"quoted\"").Id, 40);
    EXPECT_EQ(m_labels->GetLabelToAccount(12).AccountId, 9);

    // The name lookup is an exact match: the prefix "it's" finds nothing.
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { m_labels->GetLabelByName("it's"); }),
              "Label 'it's' is not found in the database");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { m_labels->GetLabel(41); }),
              "Label with id= 41 is not found in the database");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { m_labels->GetLabelToAccount(13); }),
              "LabelToAccount with id= 13 is not found in the database");
    AccountLabelInfo label;
    auto labels = m_labels->EnumerateLabels();
    // Only the migrated label exists, so the enumeration yields exactly one row.
    ASSERT_TRUE(labels->Next(label));
    EXPECT_EQ(label.Id, 40);
    EXPECT_FALSE(labels->Next(label));
}

QUINDLE_SQL_BACKENDS(AccountLabelSqlTest);

}  // namespace
}  // namespace sqltest

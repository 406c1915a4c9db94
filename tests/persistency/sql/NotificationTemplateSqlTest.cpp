/*
 * Checks the SQL persistency of notification templates on each back-end. A template belongs to a
 * family, given by TemplateId, and to one partner, with at most one row per family and partner.
 * The fixture adds partners 1 to 3 before each test. The tests check how a new family takes the Id
 * of its first row, how a modify either rewrites a partner's own row or adds that partner's row to
 * the family, and that a failed family start leaves no row behind, whether the operation or the
 * caller owns the transaction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "db/Transaction.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/NotificationTemplatePersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// family becomes TemplateId; the name is always "Alert", so tests vary only id, family, partner
// and body.
NotificationTemplate MakeSqlTemplate(int32_t id, int32_t family, int32_t partnerId, const std::string& body) {
    NotificationTemplate record;
    record.Id = id;
    record.TemplateId = family;
    record.PartnerId = partnerId;
    record.Name = std::string("Alert");
    record.Body = body;
    return record;
}

// Drains the iterator into template ids in the order the rows are returned.
std::vector<int32_t> TemplateIds(IForwardIterator<NotificationTemplate>& rows) {
    std::vector<int32_t> ids;
    NotificationTemplate record;
    while (rows.Next(record)) ids.push_back(record.Id);
    return ids;
}

class NotificationTemplateSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (IsSkipped()) return;
        // Templates refer to partners, so partners 1 to 3 must exist before any insert.
        for (int id : {1, 2, 3}) RunSqlText("INSERT INTO Partner(Id) VALUES (" + std::to_string(id) + ")");
    }

    int64_t Rows() { return QueryInt("SELECT COUNT(*) FROM NotificationTemplate"); }
};

TEST_P(NotificationTemplateSqlTest, FamiliesStartAtTheirOwnId) {
    NotificationTemplatePersistencySql templates(*m_connection);
    // Family 0 asks for a new family: the database assigns the row's Id, ignoring 77, and the row
    // takes that Id as its family.
    const int32_t first = templates.AddNotificationTemplate(MakeSqlTemplate(77, 0, 1, "Dear {name}"));
    EXPECT_EQ(templates.GetNotificationTemplate(first), MakeSqlTemplate(first, first, 1, "Dear {name}"));
    const int32_t member = templates.AddNotificationTemplate(MakeSqlTemplate(0, 5, 2, "Hello"));
    EXPECT_EQ(templates.GetNotificationTemplate(member).TemplateId, 5);
    // InsertWithId keeps both Id 300 and family 0 as given.
    templates.InsertWithId(MakeSqlTemplate(300, 0, 3, "Kept"));
    EXPECT_EQ(templates.GetNotificationTemplate(300), MakeSqlTemplate(300, 0, 3, "Kept"));
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { templates.GetNotificationTemplate(42); }),
        "NotificationTemplate with id= 42 is not found in the database");

    NotificationTemplate found = MakeSqlTemplate(1, 1, 1, "untouched");
    // Partner 3 has no row in family first; a false return leaves found unchanged.
    EXPECT_FALSE(templates.GetPartnerNotificationTemplate(first, 3, found));
    EXPECT_EQ(found, MakeSqlTemplate(1, 1, 1, "untouched"));
    ASSERT_TRUE(templates.GetPartnerNotificationTemplate(5, 2, found));
    EXPECT_EQ(found.Id, member);
    EXPECT_THAT(TemplateIds(*templates.EnumerateNotificationTemplates(1)), UnorderedElementsAre(first));
    EXPECT_TRUE(TemplateIds(*templates.EnumerateNotificationTemplates(9)).empty());
    // Three rows in all: first, member and 300.
    EXPECT_EQ(TemplateIds(*templates.EnumerateAllNotificationTemplates()).size(), 3U);
}

TEST_P(NotificationTemplateSqlTest, ModifyRewordsOwnRowOrAddsThePartnersRow) {
    NotificationTemplatePersistencySql templates(*m_connection);
    templates.InsertWithId(MakeSqlTemplate(10, 10, 1, "Original"));
    templates.ModifyNotificationTemplate(MakeSqlTemplate(10, 10, 1, "Reworded"));
    EXPECT_EQ(templates.GetNotificationTemplate(10).Body.Get(), "Reworded");

    // The row's partner differs from the stored one, so the row stays "Reworded" and partner 2
    // gets a new row in family 10.
    templates.ModifyNotificationTemplate(MakeSqlTemplate(10, 10, 2, "Partner two"));
    EXPECT_EQ(templates.GetNotificationTemplate(10).Body.Get(), "Reworded");
    NotificationTemplate own;
    ASSERT_TRUE(templates.GetPartnerNotificationTemplate(10, 2, own));
    EXPECT_EQ(own.Body.Get(), "Partner two");

    // Changing TemplateId is blocked by a database trigger with this exact text.
    EXPECT_EQ(testsupport::ErrorText<db::TriggerException>(
                  [&] { templates.ModifyNotificationTemplate(MakeSqlTemplate(10, 11, 1, "Moved")); }),
              "Notification template modification error: modification of templateId prohibited.");
    EXPECT_THROW(templates.ModifyNotificationTemplate(MakeSqlTemplate(99, 10, 1, "x")), db::EntityNotFoundException);
    // Partner 2 has its row of the family already.
    EXPECT_THROW(templates.ModifyNotificationTemplate(MakeSqlTemplate(10, 10, 2, "Again")),
                 db::UniqueKeyConstraintException);
    // None of the refused modifies added a row: 10 and partner 2's row remain.
    EXPECT_EQ(Rows(), 2);

    templates.RemoveNotificationTemplate(10);
    // Removing row 10 leaves partner 2's row in the family.
    EXPECT_TRUE(templates.GetPartnerNotificationTemplate(10, 2, own));
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { templates.RemoveNotificationTemplate(10); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM NotificationTemplate"));
}

// Row 100 holds family 101 for partner 1, so a new family of partner 1 that
// gets Id 101 cannot take its own Id (likewise rows 200 and 201): the insert must not stay behind
// without a family, whether the operation or the caller owns the transaction.
TEST_P(NotificationTemplateSqlTest, FailedFamilyStartLeavesNoRow) {
    NotificationTemplatePersistencySql templates(*m_connection);
    templates.InsertWithId(MakeSqlTemplate(100, 101, 1, "Blocker"));
    // The new family's Id is taken by row 100's family for partner 1, so the add fails and takes
    // its own insert back with it.
    EXPECT_THROW(templates.AddNotificationTemplate(MakeSqlTemplate(0, 0, 1, "Lost")), db::UniqueKeyConstraintException);
    EXPECT_EQ(Rows(), 1);
    // The operation opened its own transaction and ended it after the failure.
    EXPECT_FALSE(m_connection->InTransaction());
    {
        db::Transaction caller(*m_connection, "caller");
        templates.InsertWithId(MakeSqlTemplate(200, 201, 1, "Blocker"));
        EXPECT_THROW(templates.AddNotificationTemplate(MakeSqlTemplate(0, 0, 1, "Lost")),
                     db::UniqueKeyConstraintException);
        // When the caller owns the transaction, the failure leaves it open for the caller to end.
        EXPECT_TRUE(m_connection->InTransaction());
    }
    // The caller's transaction ends without a commit, and the count shows that blocker row 200 is
    // gone as well.
    EXPECT_EQ(Rows(), 1);
    // Partner 2 has no blocking row, so a new family starts normally.
    EXPECT_NE(templates.AddNotificationTemplate(MakeSqlTemplate(0, 0, 2, "Fine")), 0);
    EXPECT_EQ(Rows(), 2);
}

QUINDLE_SQL_BACKENDS(NotificationTemplateSqlTest);

}  // namespace
}  // namespace sqltest

/*
 * Checks ViewDeliveryPersistencySql on every registered SQL backend: deliveries are stored and
 * their recipients are kept as one row each in ViewDeliveryRecipient. SetUp adds partner 1, users
 * 3, 5, 7 and 8, and raw views 20 (owned by user 7) and 21 (owned by user 8) for deliveries to
 * point at. Tests build deliveries with MakeDelivery, write them, and then compare what is read
 * back, raw rows or counts, or the ids that DeliveryIds collects from an enumeration. They cover
 * round trips, modify, enumerations by activity, owner and view, and rollback when a recipient
 * cannot be stored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "db/Transaction.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/ViewDeliveryPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class ViewDeliverySqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    // The base SetUp may skip the backend. Rows are added in reference order: partner, users, then
    // the views that name users 7 and 8.
    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (IsSkipped()) return;
        AddPartnerRow(1);
        for (int32_t user : {3, 5, 7, 8}) AddUserRow(user, 1);
        RunSqlText("INSERT INTO UserView(Id, UserId, Name, ViewType, Settings) VALUES (20, 7, 'v', 2, '{}')");
        RunSqlText("INSERT INTO UserView(Id, UserId, Name, ViewType, Settings) VALUES (21, 8, 'w', 2, '{}')");
    }

    // Recipients stay absent when the set is empty, so the empty and absent cases can be told
    // apart in the tests. The shift of 7/2 has a fractional part on purpose.
    static ViewDeliveryInfo MakeDelivery(int32_t owner, int32_t view, bool active, std::set<int32_t> recipients) {
        ViewDeliveryInfo delivery;
        delivery.UserId = owner;
        delivery.ViewId = view;
        delivery.Active = active;
        delivery.Subject = std::string("");
        delivery.Schedule = OptionalNonEmptyString("0 6 * * *");
        delivery.SendEmptyReport = false;
        delivery.IncludeDashboardSummary = true;
        delivery.CreationTime = UnixTime::FromSeconds(1700000000);
        delivery.SendingTimeShift = Fraction(7, 2);
        if (!recipients.empty()) delivery.Recipients = recipients;
        return delivery;
    }

    // The peer client prints one tab-separated row per line, ordered by row Id, that is by the
    // order the rows were inserted.
    std::string RecipientRows() {
        return PeerClientRows("SELECT ViewDeliveryId, UserId FROM ViewDeliveryRecipient ORDER BY Id");
    }
};

// Collects ids in enumeration order. When seen is given, it also records each delivery's
// recipients, with {-1} standing for an absent set.
std::vector<int32_t> DeliveryIds(IForwardIterator<ViewDeliveryInfo>& rows, std::vector<std::set<int32_t>>* seen) {
    std::vector<int32_t> ids;
    ViewDeliveryInfo delivery;
    while (rows.Next(delivery)) {
        ids.push_back(delivery.Id.Value());
        if (seen != nullptr) seen->push_back(delivery.Recipients.IsPresent() ? delivery.Recipients.Value()
                                                                             : std::set<int32_t>{-1});
    }
    return ids;
}

TEST_P(ViewDeliverySqlTest, DeliveriesComeBackWithTheirRecipients) {
    ViewDeliveryPersistencySql deliveries(*m_connection);
    // The set holds 3 and 5 in that order, so the recipient rows go in as 3 then 5.
    const int32_t id = deliveries.AddViewDelivery(MakeDelivery(7, 20, true, {5, 3}));
    EXPECT_EQ(RecipientRows(), std::to_string(id) + "\t3\n" + std::to_string(id) + "\t5\n");
    ViewDeliveryInfo expected = MakeDelivery(7, 20, true, {3, 5});
    expected.Id = id;
    // The stored shift loses its half: 7/2 comes back as 3/1.
    expected.SendingTimeShift = Fraction(3, 1);
    EXPECT_EQ(deliveries.GetViewDelivery(id), expected);

    // No recipients and an id of 90 kept by InsertWithId; the whole shift -9 round-trips
    // unchanged.
    ViewDeliveryInfo alone = MakeDelivery(7, 20, false, {});
    alone.SendingTimeShift = Fraction(-9, 1);
    alone.Id = 90;
    deliveries.InsertWithId(alone);
    EXPECT_EQ(deliveries.GetViewDelivery(90), alone);
    // The table needs a shift; an unset one binds NULL and is refused.
    alone.SendingTimeShift = OptionalValue<Fraction>::Absent(Fraction(0, 1));
    // An absent shift is refused by a constraint.
    EXPECT_THROW(deliveries.AddViewDelivery(alone), db::ConstraintException);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { deliveries.GetViewDelivery(42); }),
              "View delivery #42 not found in the database");
}

TEST_P(ViewDeliverySqlTest, ModifyWritesSpecifiedMembersAndOnlyChangedRecipients) {
    ViewDeliveryPersistencySql deliveries(*m_connection);
    const int32_t id = deliveries.AddViewDelivery(MakeDelivery(7, 20, true, {3, 5}));
    // The row for recipient 3 must keep its Id through the modify, so only recipients that change
    // are rewritten.
    const int64_t keptRow = QueryInt("SELECT Id FROM ViewDeliveryRecipient WHERE UserId = 3");
    ViewDeliveryInfo change;
    change.Id = id;
    change.NextSendingTime = UnixTime::FromSeconds(1800000000);
    change.Recipients = std::set<int32_t>{3, 7};
    // Members left absent on the change, such as Active and Schedule, keep their stored values.
    deliveries.ModifyViewDelivery(change);
    EXPECT_EQ(QueryInt("SELECT Id FROM ViewDeliveryRecipient WHERE UserId = 3"), keptRow);
    ViewDeliveryInfo expected = MakeDelivery(7, 20, true, {3, 7});
    expected.Id = id;
    expected.SendingTimeShift = Fraction(3, 1);
    expected.NextSendingTime = UnixTime::FromSeconds(1800000000);
    EXPECT_EQ(deliveries.GetViewDelivery(id), expected);

    // With Recipients absent, the stored recipients are left as they are.
    change.NextSendingTime.Reset();
    change.Recipients.Reset();
    deliveries.ModifyViewDelivery(change);
    EXPECT_EQ(deliveries.GetViewDelivery(id).Recipients.Value(), (std::set<int32_t>{3, 7}));
    // An empty set removes all recipients, which then read back as absent.
    change.Recipients = std::set<int32_t>{};
    deliveries.ModifyViewDelivery(change);
    EXPECT_FALSE(deliveries.GetViewDelivery(id).Recipients.IsPresent());
    // An id with no row makes ModifyViewDelivery throw.
    change.Id = 4242;
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { deliveries.ModifyViewDelivery(change); }),
        "View delivery #4242 not found in the database");
}

TEST_P(ViewDeliverySqlTest, EnumerationsSelectOwnerViewOrActive) {
    ViewDeliveryPersistencySql deliveries(*m_connection);
    ViewDeliveryInfo later = MakeDelivery(7, 20, true, {3});
    later.NextSendingTime = UnixTime::FromSeconds(2000000000);  // in the future: still listed
    const int32_t laterId = deliveries.AddViewDelivery(later);
    ViewDeliveryInfo sooner = MakeDelivery(8, 21, true, {7});
    sooner.NextSendingTime = UnixTime::FromSeconds(1000);
    const int32_t soonerId = deliveries.AddViewDelivery(sooner);
    const int32_t unscheduled = deliveries.AddViewDelivery(MakeDelivery(8, 20, true, {}));
    // An inactive delivery owned by user 7, which the active listing must leave out.
    deliveries.AddViewDelivery(MakeDelivery(7, 21, false, {5, 8}));

    std::vector<std::set<int32_t>> recipients;
    // The expected order puts the unscheduled delivery first, then the others by ascending
    // NextSendingTime.
    EXPECT_THAT(DeliveryIds(*deliveries.EnumerateActiveViewDeliveries(), &recipients),
                ElementsAre(unscheduled, soonerId, laterId));
    EXPECT_THAT(recipients, ElementsAre(std::set<int32_t>{-1}, std::set<int32_t>{7}, std::set<int32_t>{3}));
    // User 7 receives delivery `sooner` but does not own it.
    recipients.clear();
    // User 7 owns `later` and the inactive delivery, hence 2, whose recipients are {3} and {5, 8}.
    EXPECT_EQ(DeliveryIds(*deliveries.EnumerateUserViewDeliveries(7), &recipients).size(), 2U);
    EXPECT_THAT(recipients, ::testing::UnorderedElementsAre(std::set<int32_t>{3}, std::set<int32_t>{5, 8}));
    // View 20 has `later` and `unscheduled`; view 99 has none.
    EXPECT_EQ(DeliveryIds(*deliveries.EnumerateViewDeliveriesByView(20), nullptr).size(), 2U);
    EXPECT_TRUE(DeliveryIds(*deliveries.EnumerateViewDeliveriesByView(99), nullptr).empty());
}

// A recipient that cannot be stored takes the delivery with it, whether the
// operation or the caller owns the transaction.
TEST_P(ViewDeliverySqlTest, FailedRecipientLeavesNoDelivery) {
    ViewDeliveryPersistencySql deliveries(*m_connection);
    // User 404 does not exist, so the second recipient fails and no delivery or recipient row is
    // left.
    EXPECT_THROW(deliveries.AddViewDelivery(MakeDelivery(7, 20, true, {3, 404})), db::ForeignKeyConstraintException);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ViewDelivery"), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ViewDeliveryRecipient"), 0);
    {
        // Same failure inside a caller's transaction that is left without a commit; the delivery
        // count is still 0 afterwards.
        db::Transaction caller(*m_connection, "caller");
        try {
            deliveries.AddViewDelivery(MakeDelivery(7, 20, true, {3, 404}));
        } catch (const db::ForeignKeyConstraintException&) {
        }
    }
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ViewDelivery"), 0);

    const int32_t id = deliveries.AddViewDelivery(MakeDelivery(7, 20, true, {3, 5, 8}));
    // Removing a delivery also removes all three of its recipient rows.
    deliveries.RemoveViewDelivery(id);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ViewDeliveryRecipient"), 0);
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { deliveries.RemoveViewDelivery(id); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM ViewDelivery"));
}

QUINDLE_SQL_BACKENDS(ViewDeliverySqlTest);

}  // namespace
}  // namespace sqltest

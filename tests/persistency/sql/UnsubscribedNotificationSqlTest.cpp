/*
 * Tests UnsubscribedNotificationPersistencySql on each back-end: storing addresses per rule,
 * removal by (address, rule) and by address across all rules, skipping repeats, how capitals
 * compare on each back-end, and a length limit counted in characters. Addresses drains the
 * enumeration for one rule. It also checks that a Next returning false leaves the output string as
 * it was. Rows counts every row in the table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/UnsubscribedNotificationPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

class UnsubscribedNotificationSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    std::vector<std::string> Addresses(UnsubscribedNotificationPersistencySql& store, int32_t ruleId) {
        std::vector<std::string> found;
        auto rows = store.EnumerateUnsubscribedEmailAddresses(ruleId);
        // The seed value shows whether a final Next returning false overwrote the string.
        std::string address = "left over";
        while (rows->Next(address)) found.push_back(address);
        EXPECT_EQ(address, found.empty() ? "left over" : found.back());
        return found;
    }

    int64_t Rows() { return QueryInt("SELECT COUNT(*) FROM UnsubscribedNotification"); }
};

TEST_P(UnsubscribedNotificationSqlTest, AddressesAreKeptPerRuleAndRemovedOnceOnly) {
    UnsubscribedNotificationPersistencySql store(*m_connection);
    store.Unsubscribe("ann@example.com", 4);
    store.Unsubscribe("ann@example.com", 7);
    // The spaces and capitals are stored exactly as given, without trimming.
    store.Unsubscribe(" Bob@Example.com ", 4);
    EXPECT_THAT(Addresses(store, 4), UnorderedElementsAre("ann@example.com", " Bob@Example.com "));
    EXPECT_TRUE(Addresses(store, 5).empty());

    store.RemoveUnsubscription("ann@example.com", 4);
    EXPECT_THAT(Addresses(store, 7), UnorderedElementsAre("ann@example.com"));
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { store.RemoveUnsubscription("ann@example.com", 4); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM UnsubscribedNotification"));

    store.Unsubscribe("ann@example.com", 4);
    // At this point ann has rules 4 and 7 and Bob has rule 4, so removing ann from every rule
    // leaves Bob's one row. Later calls find nothing for ann or for a never-stored address and
    // throw.
    store.RemoveEmailUnsubscription("ann@example.com");
    EXPECT_EQ(Rows(), 1);
    for (const char* address : {"ann@example.com", "never@example.com"}) {
        EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                        [&] { store.RemoveEmailUnsubscription(address); }),
                    StartsWith("Entity to delete was not found. Query: "));
    }
}

// A repeat is skipped on both back-ends; MySQL's collation makes capitals
// one address, SQLite compares exactly.
TEST_P(UnsubscribedNotificationSqlTest, RepeatsAreSkippedAndCapitalsFollowTheBackEnd) {
    UnsubscribedNotificationPersistencySql store(*m_connection);
    store.Unsubscribe("ann@example.com", 4);
    // The second identical call adds no row.
    store.Unsubscribe("ann@example.com", 4);
    EXPECT_EQ(Rows(), 1);
    store.Unsubscribe("ANN@example.com", 4);
    if (IsMySql()) {
        EXPECT_EQ(Rows(), 1);
        store.RemoveUnsubscription("Ann@Example.com", 4);
        EXPECT_EQ(Rows(), 0);
    } else {
        EXPECT_EQ(Rows(), 2);
        EXPECT_THROW(store.RemoveUnsubscription("Ann@Example.com", 4), db::EntityNotFoundException);
        store.RemoveUnsubscription("ANN@example.com", 4);
        EXPECT_THAT(Addresses(store, 4), UnorderedElementsAre("ann@example.com"));
    }
}

// A skipping insert would store an over-long address cut to 255 characters:
// it is refused before the statement, counted in characters, not bytes.
TEST_P(UnsubscribedNotificationSqlTest, OverLongAddressIsRefusedNotCut) {
    UnsubscribedNotificationPersistencySql store(*m_connection);
    // 243 'a' characters plus the 12 of "@example.com" make 255 characters, the largest accepted
    // length.
    const std::string longest = std::string(243, 'a') + "@example.com";
    std::string accented;
    // 243 two-byte characters plus 12 make 255 characters but 498 bytes, and the address is still
    // accepted.
    for (int i = 0; i < 243; ++i) accented += "\xC3\xA9";
    accented += "@example.com";
    store.Unsubscribe(longest, 1);
    store.Unsubscribe(accented, 2);
    EXPECT_EQ(
        testsupport::ErrorText<db::CheckConstraintException>([&] { store.Unsubscribe("b" + longest, 1); }),
        "UnsubscribedNotification.EmailAddress is longer than 255");
    EXPECT_THAT(Addresses(store, 1), UnorderedElementsAre(longest));
    EXPECT_THAT(Addresses(store, 2), UnorderedElementsAre(accented));
    // The peer client reports the rule-1 address as 255 long, so it was stored whole and not cut.
    EXPECT_EQ(PeerClientRows("SELECT RuleId, length(EmailAddress) FROM UnsubscribedNotification WHERE RuleId = 1"),
              "1\t255\n");
}

QUINDLE_SQL_BACKENDS(UnsubscribedNotificationSqlTest);

}  // namespace
}  // namespace sqltest

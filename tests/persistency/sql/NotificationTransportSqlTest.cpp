/*
 * Checks that NotificationTransportPersistencySql, on each SQL backend the fixture provides, keeps
 * transport parameters unchanged, lists transports by ascending id, and refuses or reports bad
 * changes. Tests build rows with MakeSqlTransport and write them with AddNotificationTransport,
 * which chooses its own id, or with InsertWithId, which keeps the given one. They then read the
 * rows back through the same object or with raw queries. SetUp first inserts partners 1 and 2 so
 * the PartnerId foreign key can be met. Partner 3 and an undeclared type value are used to make
 * the foreign keys fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/NotificationTransportPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Sets only partner, type and parameters; Id keeps its default, so a caller that needs a known id
// must assign it.
NotificationTransport MakeSqlTransport(int32_t partnerId, NotificationTransportType::Enum type,
                                       const std::string& parameters) {
    NotificationTransport transport;
    transport.PartnerId = partnerId;
    transport.Type = type;
    transport.Parameters = parameters;
    return transport;
}

// Drains the iterator into ids in the order the rows arrive, so ElementsAre can check ordering;
// the iterator is used up afterwards.
std::vector<int32_t> TransportIds(IForwardIterator<NotificationTransport>& rows) {
    std::vector<int32_t> ids;
    NotificationTransport transport;
    while (rows.Next(transport)) ids.push_back(transport.Id);
    return ids;
}

// JSON with embedded quotes, raw bytes above 0x7F and a backslash-n pair, so any re-encoding or
// escaping on the way through the database shows up as an inequality; it also holds the "Password"
// key that failure texts must not echo.
const char kSmtpSecret[] = "{\"Host\":\"mail\",\"User\":\"ops\",\"Password\":\"s3cr\xC3\xA9t\\n\"}";

class NotificationTransportSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // A skipped backend has no usable connection, so the partner rows are inserted only when
        // the test will really run.
        if (IsSkipped()) return;
        // Partners 1 and 2 exist in every test; any other PartnerId breaks the foreign key.
        for (int id : {1, 2}) RunSqlText("INSERT INTO Partner(Id) VALUES (" + std::to_string(id) + ")");
    }

    // Counts rows straight from the table, without the persistency class, so removals are checked
    // against what is really stored.
    int64_t Rows() { return QueryInt("SELECT COUNT(*) FROM NotificationTransport"); }
};

TEST_P(NotificationTransportSqlTest, ParametersComeBackByteForByte) {
    NotificationTransportPersistencySql transports(*m_connection);
    NotificationTransport smtp = MakeSqlTransport(1, NotificationTransportType::Smtp, kSmtpSecret);
    smtp.Id = 900;  // ignored by AddNotificationTransport
    // The returned id replaces the preset 900, so the equality below compares the whole stored
    // record, including the id the database chose.
    smtp.Id = transports.AddNotificationTransport(smtp);
    EXPECT_NE(smtp.Id, 900);
    EXPECT_EQ(transports.GetNotificationTransport(smtp.Id), smtp);
    // An empty parameter string must come back empty, and InsertWithId must keep id 500 rather
    // than assign a fresh one.
    NotificationTransport empty = MakeSqlTransport(2, NotificationTransportType::AmazonSes, "");
    empty.Id = 500;
    transports.InsertWithId(empty);
    EXPECT_EQ(transports.GetNotificationTransport(500), empty);
    // An unknown id raises EntityNotFoundException whose text names that id.
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { transports.GetNotificationTransport(42); }),
        "Notification transport #42 not found in the database");
}

TEST_P(NotificationTransportSqlTest, ListingsAreInIdOrderPerPartner) {
    NotificationTransportPersistencySql transports(*m_connection);
    // Inserting 9, 3, 5 makes insertion order differ from id order, so a listing returned in
    // insertion order would fail.
    for (int32_t id : {9, 3, 5}) {
        NotificationTransport transport = MakeSqlTransport(1, NotificationTransportType::Smtp, "p");
        transport.Id = id;
        transports.InsertWithId(transport);
    }
    NotificationTransport other = MakeSqlTransport(2, NotificationTransportType::Smtp, "q");
    other.Id = 4;
    transports.InsertWithId(other);
    // Partner 1 yields 3, 5, 9, and partner 7, which has no rows, yields an empty list rather than
    // an error; the full listing places partner 2's id 4 between them because it sorts by id
    // alone.
    EXPECT_THAT(TransportIds(*transports.EnumerateNotificationTransports(1)), ElementsAre(3, 5, 9));
    EXPECT_TRUE(TransportIds(*transports.EnumerateNotificationTransports(7)).empty());
    EXPECT_THAT(TransportIds(*transports.EnumerateAllNotificationTransports()), ElementsAre(3, 4, 5, 9));
}

// Only the parameters may change; no failure text shows them.
TEST_P(NotificationTransportSqlTest, ChangesAreLimitedAndFailuresKeepTheSecret) {
    NotificationTransportPersistencySql transports(*m_connection);
    NotificationTransport smtp = MakeSqlTransport(1, NotificationTransportType::Smtp, "old");
    smtp.Id = transports.AddNotificationTransport(smtp);
    smtp.Parameters = kSmtpSecret;
    // Changing only Parameters is allowed, and the new text is stored byte for byte.
    transports.ModifyNotificationTransport(smtp);
    EXPECT_EQ(transports.GetNotificationTransport(smtp.Id).Parameters, kSmtpSecret);

    // Each case changes one fixed column on a copy; the trigger must reject the update, and the
    // stored row must still equal smtp.
    struct RefusedChange {
        const char* name;
        std::function<void(NotificationTransport&)> change;
        const char* text;
    };
    const std::vector<RefusedChange> refused = {
        {"partner", [](NotificationTransport& t) { t.PartnerId = 2; },
         "NotificationTransport.PartnerId can not be changed."},
        {"type", [](NotificationTransport& t) { t.Type = NotificationTransportType::AmazonSes; },
         "NotificationTransport.Type can not be changed."},
    };
    for (const RefusedChange& c : refused) {
        SCOPED_TRACE(c.name);
        NotificationTransport changed = smtp;
        // The new parameters go into the same update as the forbidden change, so the equality
        // after the failure shows that none of the statement was applied.
        changed.Parameters = "s3cret-2";
        c.change(changed);
        EXPECT_THAT(testsupport::ErrorText<db::TriggerException>(
                        [&] { transports.ModifyNotificationTransport(changed); }),
                    HasSubstr(c.text));
        EXPECT_EQ(transports.GetNotificationTransport(smtp.Id), smtp);
    }

    // Id 4242 does not exist; the error quotes the UPDATE query, and its text must not contain the
    // bound kSmtpSecret parameters.
    NotificationTransport missing = smtp;
    missing.Id = 4242;
    const std::string notFound = testsupport::ErrorText<db::EntityNotFoundException>(
        [&] { transports.ModifyNotificationTransport(missing); });
    EXPECT_THAT(notFound, StartsWith("Entity to update was not found. Query: UPDATE NotificationTransport"));
    EXPECT_THAT(notFound, Not(HasSubstr("Password")));
    // The value is 9 + 1000 = 1009 characters; the add must fail with some DbException whose text
    // holds no run of the x's.
    const std::string tooLong = testsupport::ErrorText<db::DbException>([&] {
        transports.AddNotificationTransport(
            MakeSqlTransport(1, NotificationTransportType::Smtp, "Password=" + std::string(1000, 'x')));
    });
    EXPECT_NE(tooLong, "(no failure)");
    EXPECT_THAT(tooLong, Not(HasSubstr("xxxx")));
    // Partner 3 was never inserted, so the partner foreign key refuses the row.
    EXPECT_THROW(transports.AddNotificationTransport(MakeSqlTransport(3, NotificationTransportType::Smtp, "p")),
                 db::ForeignKeyConstraintException);
    // The type column is also a foreign key, so a type value with no matching row fails the same
    // way.
    EXPECT_THROW(transports.AddNotificationTransport(
                     MakeSqlTransport(1, static_cast<NotificationTransportType::Enum>(7), "p")),
                 db::ForeignKeyConstraintException);
    // Removing a missing id reports the DELETE query.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { transports.RemoveNotificationTransport(4242); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM NotificationTransport"));
    // Every failed add above wrote nothing, so only smtp is left: one row before the removal and
    // none after it.
    EXPECT_EQ(Rows(), 1);
    transports.RemoveNotificationTransport(smtp.Id);
    EXPECT_EQ(Rows(), 0);
}

QUINDLE_SQL_BACKENDS(NotificationTransportSqlTest);

}  // namespace
}  // namespace sqltest

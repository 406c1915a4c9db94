/*
 * Checks DownloadLinkPersistencySql on the management schema across back-ends: a verb is added
 * alone with a database id, looked up exactly by verb or id, and later changes apply only the
 * fields they set, with the verb itself left as stored. GetUnusedDownloadLink is tested for its
 * age cut-off and its choice among candidates. AddLinkAt places a link in time by adding its verb
 * and then updating nothing but its timestamp.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/DownloadLinkPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

class DownloadLinkSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    int32_t AddLinkAt(DownloadLinkPersistencySql& links, const std::string& verb, int64_t seconds) {
        const int32_t id = links.AddDownloadLinkVerb(verb);
        ShortLinkInfo change;
        change.Id = id;
        change.Timestamp = UnixTime::FromSeconds(seconds);
        links.UpdateDownloadLink(change);
        return id;
    }
};

TEST_P(DownloadLinkSqlTest, VerbsAreAddedAloneAndUpdatedOnlyWhereSet) {
    DownloadLinkPersistencySql links(*m_connection);
    const int32_t id = links.AddDownloadLinkVerb("abc");
    ShortLinkInfo expected;
    expected.Id = id;
    expected.Value = std::string("abc");
    EXPECT_EQ(links.GetDownloadLinkByVerb("abc"), expected);
    // Lookup by verb is exact: the prefix ab does not find abc.
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { links.GetDownloadLinkByVerb("ab"); }),
              "DownloadLinkInfo with Verb 'ab' not found in the database");
    EXPECT_THROW(links.AddDownloadLinkVerb("abc"), db::UniqueKeyConstraintException);

    ShortLinkInfo change;
    change.Id = id;
    // Value is set here, yet the expected record keeps abc: an update does not rewrite the verb.
    change.Value = std::string("other");
    change.Banned = true;
    change.OsName = std::string("Linux");
    links.UpdateDownloadLink(change);
    expected.Banned = true;
    expected.OsName = std::string("Linux");
    EXPECT_EQ(links.GetDownloadLinkById(id), expected);

    change.Id = 42;
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { links.UpdateDownloadLink(change); }),
              "DownloadLinkInfo with id '42' not found in the database");
    // A link naming a missing account is refused by its own statement.
    change.Id = id;
    change.AccountId = 77;
    EXPECT_THROW(links.UpdateDownloadLink(change), db::ForeignKeyConstraintException);
    // The failed update applied none of its fields, so the record still matches the earlier state.
    EXPECT_EQ(links.GetDownloadLinkById(id), expected);
}

TEST_P(DownloadLinkSqlTest, UnusedLinkIsTheOldestHandedOutOverFifteenMinutesAgo) {
    DownloadLinkPersistencySql links(*m_connection);
    const int64_t now = 1700000000;
    AddLinkAt(links, "fresh", now - 60);
    // A link handed out exactly 900 seconds ago is not yet unused, so the cut-off is strict; the
    // one at 901 seconds below is the first to qualify.
    AddLinkAt(links, "edge", now - 900);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { links.GetUnusedDownloadLink(UnixTime::FromSeconds(now)); }),
              "Unused DownloadLinkInfo at time '2023-11-14 22:13:20' not found in the database");
    const int32_t older = AddLinkAt(links, "older", now - 901);
    const int32_t oldest = AddLinkAt(links, "oldest", now - 3600);
    // Of the qualifying links, the one with the earliest timestamp, 3600 seconds old, is chosen.
    EXPECT_EQ(links.GetUnusedDownloadLink(UnixTime::FromSeconds(now)).Id.Value(), oldest);
    // Banned links are not passed over, as on the other side.
    ShortLinkInfo ban;
    ban.Id = oldest;
    ban.Banned = true;
    links.UpdateDownloadLink(ban);
    EXPECT_EQ(links.GetUnusedDownloadLink(UnixTime::FromSeconds(now)).Id.Value(), oldest);
    // A link never handed out comes first.
    const int32_t undated = links.AddDownloadLinkVerb("undated");
    EXPECT_EQ(links.GetUnusedDownloadLink(UnixTime::FromSeconds(now)).Id.Value(), undated);
    EXPECT_NE(older, undated);
}

QUINDLE_SQL_BACKENDS(DownloadLinkSqlTest);

}  // namespace
}  // namespace sqltest

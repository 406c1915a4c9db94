/*
 * Checks, on each SQL back-end the fixture offers, how storage-node environment reports and
 * storage reservations are written and read back. The fixture class gives the management schema, a
 * helper that reads one text value, and a helper that inserts the account-node rows that
 * reservations point to. The first test checks the raw Version and OperationSystem columns that
 * each report text is split into, then reads every report back. The reservation tests check
 * per-account-node values, per-storage-node sums, and what a refused single or batched reservation
 * leaves behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"
#include "persistency/sql/StorageNodeEnvironmentPersistencySql.h"

namespace sqltest {
namespace {

// Each test opens on the management schema; account nodes added here are the parent rows that
// reservations need.
class NodeEnvironmentSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    std::string QueryText(const std::string& sql) {
        auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
        return rows->Next() ? rows->GetString(0).Value() : std::string("<none>");
    }
    // Every row gets account 1, role 1 and the guid "g" plus its id; storageNode sets which
    // storage node the reservation sums group under.
    void AddAccountNode(int32_t id, int32_t storageNode) {
        const std::string n = std::to_string(id);
        db::PrepareSqlText(*m_connection, "INSERT INTO AccountNode(Id, AccountId, StorageNodeId, StorageNodeGuid, "
                                          "NodeRole) VALUES (" +
                                              n + ", 1, " + std::to_string(storageNode) + ", 'g" + n + "', 1)")
            ->Execute();
    }
};

// One report text with the two columns it is expected to be stored as.
struct VersionSplitCase {
    const char* Text;
    const char* Version;
    const char* OperationSystem;
};

// Every version text comes back as written, however it was split.
TEST_P(NodeEnvironmentSqlTest, VersionTextsAreSplitAtTheFirstBlankAndJoinedBack) {
    // Only the first blank splits: "7.2.1 " keeps its trailing blank in Version with an empty
    // system, while " Windows" leaves Version empty.
    const VersionSplitCase cases[] = {
        {"7.2.1 Ubuntu 22.04 LTS", "7.2.1", "Ubuntu 22.04 LTS"},
        {"7.2.1", "7.2.1", ""},
        {"7.2.1 ", "7.2.1 ", ""},
        {" Windows", "", "Windows"},
        {"", "", ""},
    };
    StorageNodeEnvironmentPersistencySql reports(*m_connection);
    std::vector<StorageNodeEnvironmentInfo> written;
    for (const VersionSplitCase& c : cases) {
        StorageNodeEnvironmentInfo report;
        report.StorageNodeId = 3;
        report.StorageNodeVersion = c.Text;
        report.Intention = StorageNodeIntention::UpdateSucceeded;
        report.Timestamp = UnixTime::FromSeconds(1700000000);
        // The returned Id is used to read the stored columns directly, without going through the
        // persistency class.
        const int32_t id = reports.AddStorageNodeEnvironment(report);
        EXPECT_EQ(QueryText("SELECT Version FROM StorageNodeEnvironment WHERE Id = " + std::to_string(id)), c.Version)
            << c.Text;
        EXPECT_EQ(QueryText("SELECT OperationSystem FROM StorageNodeEnvironment WHERE Id = " + std::to_string(id)),
                  c.OperationSystem)
            << c.Text;
        // Reports are kept in insertion order because the final comparison expects enumeration to
        // return them in that order.
        written.push_back(report);
    }
    // A report without a time is stored too (NULL) and read back without one.
    StorageNodeEnvironmentInfo untimed;
    untimed.StorageNodeId = 3;
    untimed.StorageNodeVersion = "1.0";
    untimed.Intention = StorageNodeIntention::InstallStarted;
    reports.AddStorageNodeEnvironment(untimed);
    written.push_back(untimed);

    std::vector<StorageNodeEnvironmentInfo> read;
    auto rows = reports.EnumerateStorageNodeEnvironments();
    StorageNodeEnvironmentInfo row;
    while (rows->Next(row)) read.push_back(row);
    // Whole structs are compared, so the enumeration must join each Version and OperationSystem
    // back into the original text.
    EXPECT_EQ(read, written);
}

TEST_P(NodeEnvironmentSqlTest, ReservationsAreWholeMebibytesSummedPerStorageNode) {
    AddAccountNode(1, 50);
    AddAccountNode(2, 50);
    AddAccountNode(3, 60);
    ReservedStoragePersistencySql reserved(*m_connection);
    // A node with no reservation and the unknown node 99 both read as 0, not as an error.
    EXPECT_EQ(reserved.GetStorageNodeReservedStorage(50).Whole(), 0);
    EXPECT_EQ(reserved.GetStorageNodeReservedStorage(99).Whole(), 0);

    // 1572864 bytes is one and a half mebibytes and reads back as 1048576; 1000 bytes rounds to 0.
    // Node 50 then sums 3 + 1 = 4 MiB.
    reserved.ReserveStorageOnAccountNode(1, Fraction(3 * 1048576, 1));
    reserved.ReserveStorageOnAccountNode(2, Fraction(1572864, 1));
    reserved.ReserveStorageOnAccountNode(3, Fraction(1000, 1));
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(1).Whole(), 3 * 1048576);
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(2).Whole(), 1048576);
    // Under a mebibyte: a row of 0 that reads back as 0.
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(3).Whole(), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ReservedStorage WHERE AccountNodeId = 3"), 1);
    EXPECT_EQ(reserved.GetStorageNodeReservedStorage(50).Whole(), 4 * 1048576);

    // A second reservation replaces the first: node 50 becomes 5 MiB from account node 1 plus 1
    // MiB from account node 2, giving 6 MiB.
    reserved.ReserveStorageOnAccountNode(1, Fraction(5 * 1048576, 1));
    EXPECT_EQ(reserved.GetStorageNodeReservedStorage(50).Whole(), 6 * 1048576);
    // After the half-byte reservation on account node 1, and a zero on the unknown account node 9
    // that raises no error, two rows remain.
    reserved.ReserveStorageOnAccountNode(1, Fraction(1, 2));
    reserved.ReserveStorageOnAccountNode(9, Fraction(0, 1));
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(1).Whole(), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ReservedStorage"), 2);
    // A non-zero reservation on a missing account node is refused by the foreign key.
    EXPECT_THROW(reserved.ReserveStorageOnAccountNode(9, Fraction(1048576, 1)), db::ForeignKeyConstraintException);
}

// Several reservations in one call leave what one call each would; one
// the database refuses leaves none of the others written.
TEST_P(NodeEnvironmentSqlTest, SeveralReservationsAtOnce) {
    // Four account nodes all on storage node 50; nodes 1 and 4 already hold reservations before
    // the batch.
    for (int32_t id = 1; id <= 4; ++id) AddAccountNode(id, 50);
    ReservedStoragePersistencySql reserved(*m_connection);
    reserved.ReserveStorageOnAccountNode(1, Fraction(7 * 1048576, 1));
    reserved.ReserveStorageOnAccountNode(4, Fraction(1048576, 1));
    const std::vector<std::pair<int32_t, Fraction>> reservations = {
        {1, Fraction(2 * 1048576, 1)}, {2, Fraction(3 * 1048576, 1)}, {3, Fraction(1000, 1)}, {4, Fraction(0, 1)}};
    // Node 1 is replaced (7 to 2 MiB), node 2 is new, node 3 keeps a row although it is under a
    // MiB, and the zero on node 4 removes its row.
    reserved.ReserveStorageOnAccountNodes(reservations);
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(1).Whole(), 2 * 1048576);
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(2).Whole(), 3 * 1048576);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ReservedStorage WHERE AccountNodeId = 3"), 1);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ReservedStorage WHERE AccountNodeId = 4"), 0);

    const std::vector<std::pair<int32_t, Fraction>> refused = {{2, Fraction(9 * 1048576, 1)},
                                                               {9, Fraction(1048576, 1)}};
    // The batch fails on account node 9, and node 2 keeps 3 MiB instead of 9 MiB, so the earlier
    // entry in the batch is not kept either.
    EXPECT_THROW(reserved.ReserveStorageOnAccountNodes(refused), db::ForeignKeyConstraintException);
    EXPECT_EQ(reserved.GetAccountNodeReservedStorage(2).Whole(), 3 * 1048576);
    // Rows for account nodes 1, 2 and 3 remain.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM ReservedStorage"), 3);
}

// Instantiates every test above once per SQL back-end.
QUINDLE_SQL_BACKENDS(NodeEnvironmentSqlTest);

}  // namespace
}  // namespace sqltest

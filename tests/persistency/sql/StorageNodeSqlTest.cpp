/*
 * Tests the SQL storage-node persistency on each back-end registered by QUINDLE_SQL_BACKENDS:
 * round trips, lookups by id, name, storage and location, partial updates, account counters, and
 * the password-encoding decorator. SetUp writes a key-material ini into the fixture's temporary
 * folder, points SetKeyMaterialFile at it, and only then builds m_nodes on the shared connection.
 * TearDown undoes these steps in reverse order before the base fixture closes the connection.
 * StoredText reads a raw column straight from the StorageNode table, so tests can see the stored
 * form beneath the persistency layer. Ids drains an iterator into its ids in iteration order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "core/config/KeyMaterial.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/HexUtil.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/StorageNodePersistencyEncodingDecorator.h"
#include "persistency/sql/StorageNodePersistencySql.h"
#include "tests/model/LogCapture.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;

// 256 bytes of key text of this test's own, so openssl can check the stored form.
std::string StorageNodeTestKeyText() {
    std::string text;
    // Cycles through the lowercase letters: bytes 0 to 25 are 'a' to 'z', byte 26 is 'a' again,
    // and so on until there are 256 bytes.
    for (int i = 0; i < 256; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// Sets every member a round trip compares but leaves Id unset, so AddStorageNode takes its id from
// the database. The password is derived from the name ("n9" gives "pw-n9"), so each node carries a
// distinct one. The location is always 4, which the location enumeration below depends on.
StorageNodeInfo MakeTestNode(int32_t storage, const std::string& name) {
    StorageNodeInfo node;
    node.LocationId = 4;
    node.ActiveAccounts = 0;
    node.TotalAccounts = 0;
    node.CommonInfo.StorageId = storage;
    node.CommonInfo.Name = OptionalNonEmptyString(name);
    node.CommonInfo.Family = OptionalNonEmptyString("fam");
    node.CommonInfo.User = OptionalNonEmptyString("usr");
    node.CommonInfo.Password = OptionalNonEmptyString("pw-" + name);
    node.CommonInfo.Host = OptionalNonEmptyString("host.example");
    node.StateInfo.State = StorageNodeStateSet::FromRaw(1);
    // 5 << 40 and 6 << 40 are 5 and 6 times 2^40, values too large for 32 bits.
    node.StateInfo.UsedStorage = int64_t{5} << 40;
    node.StateInfo.TotalStorage = int64_t{6} << 40;
    node.StateInfo.PrivilegedStorage = 0;
    node.ModeInfo.Mode = StorageNodeMode::Operable;
    return node;
}

class StorageNodeSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // Without a connection the base fixture has nothing to run against, so m_nodes stays null
        // and no ini is written.
        if (!m_connection) return;
        const std::string ini = (m_folder.Path() / "secure_config.ini").string();
        // The ini holds the key text as hex, while the decorator test hashes the raw text with
        // openssl, so both must come from StorageNodeTestKeyText.
        std::ofstream(ini) << "[KeyMaterial]\nStoredSecretKeyText=" << HexUtil::BinaryToHex(StorageNodeTestKeyText())
                           << "\n";
        SetKeyMaterialFile(ini);
        m_nodes = std::make_unique<StorageNodePersistencySql>(*m_connection);
    }
    void TearDown() override {
        // Clears the key-material path before the temporary folder holding the ini goes away.
        // m_nodes was built on *m_connection, so it is released before the base TearDown.
        SetKeyMaterialFile("");
        m_nodes.reset();
        SqlPersistencyTest::TearDown();
    }

    std::string StoredText(const std::string& column, int32_t id) {
        // Builds the query by joining strings, so column must be a literal column name. If no row
        // has that id, an empty string is returned.
        auto rows = db::PrepareSqlText(*m_connection, "SELECT " + column + " FROM StorageNode WHERE Id = " +
                                                          std::to_string(id))
                        ->Execute();
        return rows->Next() ? rows->GetString(0).Value() : std::string();
    }

    std::vector<int32_t> Ids(IStorageNodePersistency::StorageNodeIterator nodes) {
        std::vector<int32_t> ids;
        StorageNodeInfo node;
        while (nodes->Next(node)) ids.push_back(node.Id.Value());
        return ids;
    }

    dbtest::TempFolder m_folder;
    std::unique_ptr<StorageNodePersistencySql> m_nodes;
};

// AddStorageNodeWithId keeps the given id 9, and both lookups must return a node equal member for
// member, including the optional Path, StartDate and Message.
TEST_P(StorageNodeSqlTest, NodesRoundTripAndAreFoundByIdNameStorageAndLocation) {
    StorageNodeInfo node = MakeTestNode(7, "n9");
    node.Id = 9;
    // Path is set to an empty string rather than left unset, and the equality checks require it to
    // read back that way.
    node.CommonInfo.Path = std::string();
    node.CommonInfo.CertificateInfo.StartDate = UnixTime::FromSeconds(100);
    node.ModeInfo.Message = std::string("maintenance");
    m_nodes->AddStorageNodeWithId(node);
    EXPECT_EQ(m_nodes->GetStorageNodeInfo(9), node);
    EXPECT_EQ(m_nodes->GetStorageNodeInfoByName(7, "n9"), node);

    StorageNodeInfo second = MakeTestNode(7, "n3");
    second.Id = 9;  // ignored: the database gives the id
    // AddStorageNode returns the id the database assigned, not second.Id.
    const int32_t three = m_nodes->AddStorageNode(second);
    EXPECT_NE(three, 9);
    // Reuses the name "n9" under storage 8, which is allowed. Adding (8, "n9") a second time is
    // rejected below with UniqueKeyConstraintException.
    const int32_t other = m_nodes->AddStorageNode(MakeTestNode(8, "n9"));
    // Id order, not name order: "n3" was added after "n9".
    ASSERT_GT(three, 9);
    EXPECT_EQ(Ids(m_nodes->EnumerateStorageNodes(7)), (std::vector<int32_t>{9, three}));
    // A storage with no nodes yields an empty iteration, not an error.
    EXPECT_EQ(Ids(m_nodes->EnumerateStorageNodes(99)), std::vector<int32_t>{});
    // All three nodes share location 4 from MakeTestNode.
    EXPECT_EQ(Ids(m_nodes->EnumerateStorageNodesByLocation(4)).size(), 3u);
    EXPECT_EQ(Ids(m_nodes->EnumerateAllStorageNodes()).size(), 3u);
    EXPECT_THROW(m_nodes->AddStorageNode(MakeTestNode(8, "n9")), db::UniqueKeyConstraintException);

    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { m_nodes->GetStorageNodeInfo(42); }),
              "Storage Node #42 not found in the database.");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { m_nodes->GetStorageNodeInfoByName(7, "n4"); }),
              "Storage node n4 for storage 7 not found in the database.");
    // An update that names an unknown id reports the same not-found text as a lookup.
    StorageNodeInfo missing;
    missing.Id = 42;
    missing.CommonInfo.Host = OptionalNonEmptyString("h");
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { m_nodes->UpdateStorageNode(missing); }),
        "Storage Node #42 not found in the database.");

    // The first removal succeeds. The second finds no row and reports the generic delete message,
    // which begins with the query text.
    m_nodes->RemoveStorageNode(other);
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { m_nodes->RemoveStorageNode(other); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM StorageNode"));
}

// UpdateStorageNode writes only the members set in change: Host changes, and the other members,
// including Message "kept", read back unchanged.
TEST_P(StorageNodeSqlTest, UpdateWritesOnlyTheSetMembers) {
    StorageNodeInfo node = MakeTestNode(7, "n1");
    node.ModeInfo.Message = std::string("kept");
    const int32_t id = m_nodes->AddStorageNode(node);
    node.Id = id;
    StorageNodeInfo change;
    change.Id = id;
    change.CommonInfo.Host = OptionalNonEmptyString("other.example");
    m_nodes->UpdateStorageNode(change);
    node.CommonInfo.Host = change.CommonInfo.Host;
    EXPECT_EQ(m_nodes->GetStorageNodeInfo(id), node);

    // Only the three defined state bits are read; an empty required text
    // cannot be read back.
    db::PrepareSqlText(*m_connection, "UPDATE StorageNode SET State = 9 WHERE Id = " + std::to_string(id))->Execute();
    // Raw state 9 is binary 1001. Masking to the three defined bits leaves 001, so the state reads
    // back as 1.
    EXPECT_EQ(m_nodes->GetStorageNodeInfo(id).StateInfo.State.Value().ToRaw(), 1u);
    db::PrepareSqlText(*m_connection, "UPDATE StorageNode SET Host = '' WHERE Id = " + std::to_string(id))->Execute();
    EXPECT_ANY_THROW(m_nodes->GetStorageNodeInfo(id));
}

// One row of the counter table: the starting counters, the operation and scope, the counters
// expected afterwards, and whether the below-zero warning must be logged.
struct NodeAccountsCase {
    int32_t Active;
    int32_t Total;
    NodeAccountModification::Enum Operation;
    NodeAccountScope::Enum Scope;
    int32_t ExpectedActive;
    int32_t ExpectedTotal;
    bool Warns;
};

TEST_P(StorageNodeSqlTest, AccountCountersChangeInTheDatabaseAndStopAtZero) {
    // Traced: (7,9) Increment Active gives (8,9); Increment Both gives (8,10); Decrement Total
    // gives (7,8). From (0,4), Decrement Both clamps Active at 0 with a warning while Total drops
    // to 3. A stored Active of -2 also clamps to 0 rather than going to -3.
    const NodeAccountsCase cases[] = {
        {7, 9, NodeAccountModification::Increment, NodeAccountScope::Active, 8, 9, false},
        {7, 9, NodeAccountModification::Increment, NodeAccountScope::Both, 8, 10, false},
        {7, 9, NodeAccountModification::Decrement, NodeAccountScope::Total, 7, 8, false},
        {0, 4, NodeAccountModification::Decrement, NodeAccountScope::Both, 0, 3, true},
        {0, 4, NodeAccountModification::Decrement, NodeAccountScope::Active, 0, 4, true},
        {-2, 4, NodeAccountModification::Decrement, NodeAccountScope::Active, 0, 4, true},
    };
    int32_t number = 0;
    for (const NodeAccountsCase& c : cases) {
        // Every case uses storage 1, so each name must differ to pass the unique (storage, name)
        // key.
        StorageNodeInfo node = MakeTestNode(1, "case" + std::to_string(++number));
        node.ActiveAccounts = c.Active;
        node.TotalAccounts = c.Total;
        const int32_t id = m_nodes->AddStorageNode(node);
        // The capture starts after AddStorageNode, so only records logged from ModifyNodeAccounts
        // onward are searched.
        LogCapture capture;
        m_nodes->ModifyNodeAccounts(id, c.Operation, c.Scope);
        const StorageNodeInfo stored = m_nodes->GetStorageNodeInfo(id);
        EXPECT_EQ(stored.ActiveAccounts.Value(), c.ExpectedActive) << "case " << number;
        EXPECT_EQ(stored.TotalAccounts.Value(), c.ExpectedTotal) << "case " << number;
        bool warned = false;
        for (const auto& record : capture.Records()) {
            if (record.second.find("Calculated modified accounts value can't be less than 0.") != std::string::npos) {
                warned = true;
            }
        }
        EXPECT_EQ(warned, c.Warns) << "case " << number;
    }

    // The error cases run on a fresh node starting at (0,0). A scope of None and operation value 2
    // both throw SpecificException<105> and leave the counter at 0. An unknown id throws
    // EntityNotFoundException.
    const int32_t id = m_nodes->AddStorageNode(MakeTestNode(1, "errors"));
    EXPECT_EQ(testsupport::ErrorText<SpecificException<105>>([&] {
                  m_nodes->ModifyNodeAccounts(id, NodeAccountModification::Increment, NodeAccountScope::None);
              }),
              "Node account modification scope not specified.");
    EXPECT_EQ(testsupport::ErrorText<SpecificException<105>>([&] {
                  m_nodes->ModifyNodeAccounts(id, static_cast<NodeAccountModification::Enum>(2),
                                              NodeAccountScope::Both);
              }),
              "Invalid node account modification operation: 2");
    EXPECT_EQ(m_nodes->GetStorageNodeInfo(id).ActiveAccounts.Value(), 0);
    EXPECT_THROW(m_nodes->ModifyNodeAccounts(4242, NodeAccountModification::Increment, NodeAccountScope::Both),
                 db::EntityNotFoundException);
}

// Counter changes from several connections at once are all counted: each is
// one statement on the server, not a read followed by a write.
TEST_P(StorageNodeSqlTest, ConcurrentCounterChangesAreAllCounted) {
    // The skip message gives the reason: a SQLite file allows one writer at a time.
    if (!IsMySql()) GTEST_SKIP() << "one writer at a time on a SQLite file";
    const int32_t id = m_nodes->AddStorageNode(MakeTestNode(1, "busy"));
    constexpr int kWriters = 4;
    constexpr int kChanges = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, id] {
            // Each thread opens its own connection and persistency object, so the increments
            // really come from separate connections.
            auto connection = m_database->Connect();
            StorageNodePersistencySql nodes(*connection);
            for (int i = 0; i < kChanges; ++i) {
                nodes.ModifyNodeAccounts(id, NodeAccountModification::Increment, NodeAccountScope::Both);
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    const StorageNodeInfo node = m_nodes->GetStorageNodeInfo(id);
    // 4 writers times 25 increments gives 100 on both counters. Any lost update would leave the
    // count lower.
    EXPECT_EQ(node.ActiveAccounts.Value(), kWriters * kChanges);
    EXPECT_EQ(node.TotalAccounts.Value(), kWriters * kChanges);
}

// The stored password deciphers with openssl under the SHA-256 of the key
// text; readers get the plain password back; writes that carry no password
// and counter changes leave the stored form as it was.
TEST_P(StorageNodeSqlTest, DecoratorStoresPasswordsEncodedUnderTheKeyMaterial) {
    auto sql = std::make_unique<StorageNodePersistencySql>(*m_connection);
    // The decorator takes ownership of the SQL persistency and forwards calls to it, encoding
    // passwords on the way in and decoding them on the way out.
    StorageNodePersistencyEncodingDecorator nodes(std::move(sql));
    const StorageNodeInfo node = MakeTestNode(3, "enc");
    const int32_t id = nodes.AddStorageNode(node);
    EXPECT_EQ(GetText(node.CommonInfo.Password), "pw-enc");

    // The raw column must differ from the plain password, which shows the decorator stored an
    // encoded form.
    const std::string stored = StoredText("Password", id);
    EXPECT_NE(stored, "pw-enc");
    const auto folder = m_folder.Path();
    // The stored column is hex, so it is turned back into bytes for openssl to read.
    std::ofstream(folder / "cipher.bin", std::ios::binary) << HexUtil::HexToBinary(stored);
    std::ofstream(folder / "key.txt", std::ios::binary) << StorageNodeTestKeyText();
    // With -r, openssl prints the hex digest followed by the file name. cut keeps the first 64 hex
    // characters, the 32-byte AES-256 key.
    const std::string key = testsupport::ShellOutput("openssl dgst -sha256 -r '" +
                                                     (folder / "key.txt").string() + "' | cut -c1-64");
    const std::string plain =
        testsupport::ShellOutput("openssl enc -d -aes-256-ecb -nopad -K " + key.substr(0, 64) + " -in '" +
                                 (folder / "cipher.bin").string() + "'");
    EXPECT_EQ(plain.substr(0, plain.find('\0')), "pw-enc");

    EXPECT_EQ(GetText(nodes.GetStorageNodeInfo(id).CommonInfo.Password), "pw-enc");
    EXPECT_EQ(GetText(nodes.GetStorageNodeInfoByName(3, "enc").CommonInfo.Password), "pw-enc");
    StorageNodeInfo listed;
    auto all = nodes.EnumerateStorageNodes(3);
    ASSERT_TRUE(all->Next(listed));
    EXPECT_EQ(GetText(listed.CommonInfo.Password), "pw-enc");
    all.reset();

    // An update that carries no password, followed by a counter change, must leave the stored
    // encoded bytes identical.
    StorageNodeInfo change;
    change.Id = id;
    change.CommonInfo.Host = OptionalNonEmptyString("h2");
    nodes.ModifyStorageNode(change);
    nodes.ModifyNodeAccounts(id, NodeAccountModification::Increment, NodeAccountScope::Both);
    EXPECT_EQ(StoredText("Password", id), stored);

    // Setting a password makes the update store a new encoded value, which the fixture's
    // built-in-key decryption and the decorator's reader both turn back into "pw-new".
    change.CommonInfo.Password = OptionalNonEmptyString("pw-new");
    nodes.ModifyStorageNode(change);
    EXPECT_NE(StoredText("Password", id), stored);
    EXPECT_EQ(DecryptWithBuiltInKey(StoredText("Password", id)), "pw-new");
    EXPECT_EQ(GetText(nodes.GetStorageNodeInfo(id).CommonInfo.Password), "pw-new");
}

// Runs every test above once for each SQL back-end.
QUINDLE_SQL_BACKENDS(StorageNodeSqlTest);

}  // namespace
}  // namespace sqltest

// Account nodes over the table "account_node": operations, enumerations and
// the conversion of every older structure, roles decided afresh per file.
#include <gtest/gtest.h>

#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountNodeTable.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Builds a node with the given account, storage node, guid and role (Home by default). Id, Flags
// and Priority stay unset.
AccountNodeInfo MakeAccountNode(int32_t accountId, int32_t storageNodeId, const std::string& guid,
                                StorageNodeRole::Enum role = StorageNodeRole::Home) {
    AccountNodeInfo node;
    node.AccountId = accountId;
    node.StorageNodeId = storageNodeId;
    node.StorageNodeGuid = guid;
    node.NodeRole = role;
    return node;
}

// Calls Value() on each Id, so it expects nodes that have been read back from the store, where Id
// is set.
std::vector<int32_t> NodeIds(const std::vector<AccountNodeInfo>& nodes) {
    std::vector<int32_t> ids;
    for (const AccountNodeInfo& node : nodes) {
        ids.push_back(node.Id.Value());
    }
    return ids;
}

class AccountNodePersistencyTest : public FolderFixture {
protected:
    AccountNodePersistencyCodeBase m_nodes{m_factory, true};
};

TEST_F(AccountNodePersistencyTest, AddReadModifyAndTheirFailures) {
    AccountNodeInfo node = MakeAccountNode(7, 3, "g-1");
    node.Id = 50;  // ignored
    // Raw flags 1 is the value that IsLocked() later reports as true.
    node.Flags = AccountNodeFlagSet::FromRaw(1);
    node.Priority = 4;
    // 5 << 33 is 42949672960, which is beyond 32 bits, so this member must round-trip as a 64-bit
    // value.
    node.ReservedStorage_Obsolete = int64_t{5} << 33;
    EXPECT_EQ(m_nodes.AddAccountNode(node), 1);
    EXPECT_EQ(m_nodes.AddAccountNode(MakeAccountNode(7, 4, "g-2")), 2);
    node.Id = 1;
    // The stored node equals the input with only Id replaced, so every set member round-trips.
    EXPECT_EQ(m_nodes.GetAccountNodeInfo(1), node);
    EXPECT_EQ(m_nodes.GetAccountNodeInfoByGuid("g-2").Id.Value(), 2);
    // Priority was never set on node 2, and it reads back as 0.
    EXPECT_EQ(m_nodes.GetAccountNodeInfo(2).Priority.Value(), 0);
    // The file fingerprint after these adds is the same value that converted files must reach
    // below.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "account_node"), "3A412DA73C1DF6C284CB");

    // A partial write leaves absent optional members alone.
    AccountNodeInfo change = MakeAccountNode(7, 3, "g-1", StorageNodeRole::Cabs);
    change.Id = 1;
    m_nodes.ModifyAccountNode(change);
    const AccountNodeInfo read = m_nodes.GetAccountNodeInfo(1);
    EXPECT_EQ(read.NodeRole, StorageNodeRole::Cabs);
    // The flags and priority survive the modify because they were absent from the change.
    EXPECT_TRUE(read.IsLocked());
    EXPECT_EQ(read.Priority.Value(), 4);
    // SetAccountNodeRole rewrites only the role of the node with the given id.
    m_nodes.SetAccountNodeRole(2, StorageNodeRole::Reserve);
    EXPECT_EQ(m_nodes.GetAccountNodeInfo(2).NodeRole, StorageNodeRole::Reserve);

    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    // The guid must be unique: reusing "g-1" fails even for another account. The not-found
    // messages from ModifyAccountNode and SetAccountNodeRole end with a period, while those from
    // the lookups do not.
    const std::vector<Case> cases = {
        {[&] { m_nodes.AddAccountNode(MakeAccountNode(8, 3, "g-1")); }, 1801, ""},
        {[&] { m_nodes.GetAccountNodeInfo(9); }, 1802, "Account node #9 not found in the database"},
        {[&] {
             AccountNodeInfo missing = change;
             missing.Id = 9;
             m_nodes.ModifyAccountNode(missing);
         },
         1802, "Account node #9 not found in the database."},
        {[&] { m_nodes.SetAccountNodeRole(9, 1); }, 1802, "Account node #9 not found in the database."},
        {[&] { m_nodes.GetAccountNodeInfoByGuid("g-9"); }, 1802, "Account node 'g-9' not found in the database"},
        {[&] { m_nodes.RemoveAccountNode(1); }, 1200, "AccountNodePersistencyCodeBase::RemoveAccountNode"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code) << c.message;
        // Rows with an empty message check only the code.
        if (!c.message.empty()) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
}

TEST_F(AccountNodePersistencyTest, EnumerationsByAccountAndByStorageNode) {
    AccountNodeInfo a = MakeAccountNode(7, 3, "a");
    a.Priority = 5;
    AccountNodeInfo b = MakeAccountNode(7, 4, "b", StorageNodeRole::Cabs);
    b.Priority = 9;
    AccountNodeInfo c = MakeAccountNode(7, 3, "c", StorageNodeRole::Cabs);
    c.Priority = 5;
    for (const AccountNodeInfo& node : {a, b, c}) {
        m_nodes.AddAccountNode(node);
    }
    m_nodes.AddAccountNode(MakeAccountNode(8, 3, "d", StorageNodeRole::Home));
    m_nodes.AddAccountNode(MakeAccountNode(6, 2, "e", StorageNodeRole::Cabs));

    // Expected order 2, 1, 3: node b with priority 9 first, then a and c, both priority 5, in id
    // order.
    EXPECT_EQ(NodeIds(Drain(*m_nodes.EnumerateAccountNodesByAccountId(7))), (std::vector<int32_t>{2, 1, 3}));
    // With false, every node on storage node 3 yields its account id, repeats included (7, 7, 8).
    // With true, only account 7 remains; its node c there is Cabs, while account 8 has only a Home
    // node.
    EXPECT_EQ(Drain(*m_nodes.EnumerateAccountIdsByStorageNode(3, false)), (std::vector<int32_t>{7, 7, 8}));
    EXPECT_EQ(Drain(*m_nodes.EnumerateAccountIdsByStorageNode(3, true)), std::vector<int32_t>{7});
    EXPECT_EQ(Drain(*m_nodes.EnumerateHomeAccountIdsByStorageNode(3)), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(NodeIds(Drain(*m_nodes.EnumerateAccountNodesByStorageNode(3))), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_TRUE(Drain(*m_nodes.EnumerateAccountNodesByStorageNode(5)).empty());
    EXPECT_EQ(NodeIds(Drain(*m_nodes.EnumerateAllAccountNodes())), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Starts after record 3, so that record itself is left out.
    EXPECT_EQ(NodeIds(Drain(*m_nodes.EnumerateAllFromRecord(3))), (std::vector<int32_t>{4, 5}));
}

TEST_F(AccountNodePersistencyTest, RollbackStoreKeepsIdsAndAddContinuesAfterTheLargest) {
    AccountNodeInfo node = MakeAccountNode(7, 3, "a");
    node.Id = 40;
    // StoreWithId keeps the caller's ids, here 40 and then the lower 12.
    m_nodes.StoreWithId(node);
    node.Id = 12;
    node.StorageNodeGuid = "b";
    m_nodes.StoreWithId(node);
    m_nodes.Flush();
    EXPECT_EQ(m_nodes.GetAccountNodeInfo(40).StorageNodeGuid, "a");
    // The next add continues one past the largest stored id (40), not past the last one stored
    // (12).
    EXPECT_EQ(m_nodes.AddAccountNode(MakeAccountNode(1, 1, "c")), 41);
}

// Lays out a version-1 file: Id, AccountId, NodeId, NodeGuid.
void WriteVersionOneAccountNodes(const std::string& folder, const std::vector<std::pair<int32_t, int32_t>>& rows) {
    // The version-1 layout, with a 52-character guid field. Every row gets NodeId 3 and the guid
    // "guid-<id>".
    const auto v1 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"AccountId", FieldInfo::Int32},
                                   {"NodeId", FieldInfo::Int32},
                                   {"NodeGuid", FieldInfo::Character, 52}});
    WithTable(folder, "account_node", v1.get(), [&](CodeBaseTable& table) {
        for (const auto& [id, accountId] : rows) {
            auto append = table.Append({});
            table.SetInt32("Id", id);
            table.SetInt32("AccountId", accountId);
            table.SetInt32("NodeId", 3);
            table.SetString("NodeGuid", "guid-" + std::to_string(id));
            append->Commit();
        }
    });
}

class AccountNodeConversionTest : public FolderFixture {};

TEST_F(AccountNodeConversionTest, VersionOneFileGetsRolesPerAccountAndEveryLaterField) {
    const std::string folder = m_folder.Path().string();
    WriteVersionOneAccountNodes(folder, {{1, 7}, {2, 7}, {3, 8}});
    // The version-1 file has its own fingerprint before it is opened.
    EXPECT_EQ(FileFingerprint(folder, "account_node"), "01B8A1EC0123B7682F87");
    {
        AccountNodePersistencyCodeBase nodes(m_factory, true);
        // Opening converts the file. Account 7's first node becomes Home and its second Cabs,
        // account 8's only node becomes Home, and the newer fields get zero or unlocked values.
        nodes.Open(nullptr);
        const auto all = Drain(*nodes.EnumerateAllAccountNodes());
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0].NodeRole, StorageNodeRole::Home);
        EXPECT_EQ(all[1].NodeRole, StorageNodeRole::Cabs);
        EXPECT_EQ(all[2].NodeRole, StorageNodeRole::Home);
        EXPECT_EQ(all[2].StorageNodeGuid, "guid-3");
        EXPECT_FALSE(all[0].IsLocked());
        EXPECT_EQ(all[0].Priority.Value(), 0);
        EXPECT_EQ(all[0].ReservedStorage_Obsolete.Value(), 0);
    }
    // After conversion the file has the same fingerprint as one written in the current layout.
    EXPECT_EQ(FileFingerprint(folder, "account_node"), "3A412DA73C1DF6C284CB");

    // A second file in the same process: account 7 is new to it, so its
    // first node is again its home node.
    TempFolder second;
    WriteVersionOneAccountNodes(second.Path().string(), {{1, 7}, {2, 9}});
    // A separate factory bound to the second folder, so that file is converted on its own.
    CodeBaseTableFactory factory(second.Path().string());
    AccountNodePersistencyCodeBase nodes(factory, true);
    nodes.Open(nullptr);
    EXPECT_EQ(nodes.GetAccountNodeInfo(1).NodeRole, StorageNodeRole::Home);
}

TEST_F(AccountNodeConversionTest, EveryOlderStructureHasItsFingerprintAndConverts) {
    std::vector<FieldInfo> fields = {{"Id", FieldInfo::Int32},
                                     {"AccountId", FieldInfo::Int32},
                                     {"NodeId", FieldInfo::Int32},
                                     {"NodeGuid", FieldInfo::Character, 52}};
    // Each step adds one more field, giving one older layout per step along with its fingerprint
    // before conversion.
    const std::vector<std::pair<FieldInfo, std::string>> steps = {
        {{"NodeRole", FieldInfo::Int32}, "8F4D17D638D204FCD7BD"},
        {{"Flags", FieldInfo::Int32}, "EC98CBD29262115E9478"},
        {{"Priority", FieldInfo::Int32}, "50E5314EAF024C1ED32C"},
    };
    for (const auto& [added, fingerprint] : steps) {
        fields.push_back(added);
        TempFolder folder;
        const auto structure = MakeStructure(fields);
        WithTable(folder.Path().string(), "account_node", structure.get(), [](CodeBaseTable& table) {
            auto append = table.Append({});
            table.SetInt32("Id", 1);
            table.SetInt32("AccountId", 7);
            // NodeRole is part of every layout built here, since the first step adds it.
            table.SetInt32("NodeRole", 2);
            append->Commit();
            table.Go(1);
            // The only record is deleted before conversion, to check what happens to deleted
            // records.
            table.DeleteRecord();
        });
        EXPECT_EQ(FileFingerprint(folder.Path().string(), "account_node"), fingerprint);
        CodeBaseTableFactory factory(folder.Path().string());
        {
            AccountNodePersistencyCodeBase nodes(factory, true);
            nodes.Open(nullptr);
        }
        // Every older layout converts to the current fingerprint.
        EXPECT_EQ(FileFingerprint(folder.Path().string(), "account_node"), "3A412DA73C1DF6C284CB");
        // The removed record is kept, with its role.
        WithTable(folder.Path().string(), "account_node", nullptr, [](CodeBaseTable& table) {
            ASSERT_EQ(table.GetRecordCount(), 1u);
            table.Go(1);
            EXPECT_TRUE(table.IsDeleted());
            EXPECT_EQ(table.GetInt32("NodeRole"), 2);
        });
    }
}

TEST_F(AccountNodeConversionTest, UnknownStructureIsRefusedAndTheFileLeftAlone) {
    // A layout matching none of the known ones.
    const auto other = MakeStructure({{"Id", FieldInfo::Int32}, {"Other", FieldInfo::Int32}});
    WithTable(m_folder.Path().string(), "account_node", other.get(), [](CodeBaseTable&) {});
    const std::vector<uint8_t> before = FileBytes(TablePath("account_node"));
    AccountNodePersistencyCodeBase nodes(m_factory, true);
    // Open fails with 502, and the file's bytes are the same as before the attempt.
    EXPECT_EQ(CatchFailure([&] { nodes.Open(nullptr); }, true).code, 502);
    EXPECT_EQ(FileBytes(TablePath("account_node")), before);
}

}  // namespace

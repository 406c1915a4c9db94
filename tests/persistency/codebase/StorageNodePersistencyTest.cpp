// Storage nodes over the table "storage_node": the encrypted password, the
// hosts in the Details memo, the account counts, and the six older
// structures converted on Open.
#include <gtest/gtest.h>

#include <fstream>

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/Hashers.h"
#include "core/util/HexUtil.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeTable.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Fills every common member the tests compare. The password "pw-" plus the name differs per node,
// HttpGatewayHost is present but empty, and LocationId is 3.
StorageNodeInfo MakeStorageNode(int32_t storageId, const std::string& name) {
    StorageNodeInfo node;
    node.CommonInfo.StorageId = storageId;
    node.CommonInfo.Name = NameText(OptionalNonEmptyString(name));
    node.CommonInfo.Family = NameText(OptionalNonEmptyString("fam"));
    node.CommonInfo.User = NameText(OptionalNonEmptyString("usr"));
    node.CommonInfo.Password = NameText(OptionalNonEmptyString("pw-" + name));
    node.CommonInfo.Host = NameText(OptionalNonEmptyString("h"));
    node.CommonInfo.GatewayHost = std::string("g");
    node.CommonInfo.HttpGatewayHost = std::string();
    node.LocationId = 3;
    return node;
}

// Opens the file as found and returns the raw stored text of one memo cell, before any decryption
// or JSON parsing.
std::string StoredMemo(const std::string& folder, int32_t recno, const char* field) {
    std::string text;
    WithTable(folder, "storage_node", nullptr, [&](CodeBaseTable& table) {
        table.Go(static_cast<uint32_t>(recno));
        text = table.GetMemoValue(field);
    });
    return text;
}

// Overwrites one memo cell of one record directly in the file, committing the change.
void SetStoredMemo(const std::string& folder, int32_t recno, const char* field, const std::string& text) {
    WithTable(folder, "storage_node", nullptr, [&](CodeBaseTable& table) {
        table.Go(static_cast<uint32_t>(recno));
        auto modify = table.Modify({});
        table.SetMemoValue(field, text);
        modify->Commit();
    });
}

class StorageNodeTest : public FolderFixture {
protected:
    std::string Folder() const { return m_folder.Path().string(); }
};

TEST_F(StorageNodeTest, NodeRoundTripsWithHostsAsJsonAndThePasswordEncrypted) {
    {
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        StorageNodeInfo node = MakeStorageNode(3, "n1");
        node.StateInfo.State = StorageNodeStateSet::FromRaw(1);
        node.StateInfo.UsedStorage = int64_t{1} << 40;
        node.ModeInfo.Mode = StorageNodeMode::Operable;
        node.CommonInfo.CertificateInfo.EndDate = UnixTime::FromSeconds(2000000000);
        // The first node gets Id 1. The password reads back decrypted.
        EXPECT_EQ(nodes.AddStorageNode(node), 1);
        const StorageNodeInfo read = nodes.GetStorageNodeInfo(1);
        EXPECT_EQ(GetText(read.CommonInfo.Password), "pw-n1");
        EXPECT_EQ(GetText(read.CommonInfo.Host), "h");
        EXPECT_EQ(read.CommonInfo.GatewayHost.Value(), "g");
        // An empty HttpGatewayHost reads back as present and empty, and the never-set Path reads
        // as "".
        EXPECT_EQ(read.CommonInfo.HttpGatewayHost.Value(), "");
        EXPECT_EQ(read.StateInfo.UsedStorage.Value(), int64_t{1} << 40);
        EXPECT_EQ(read.CommonInfo.CertificateInfo.EndDate.Value().Seconds(), 2000000000);
        EXPECT_EQ(read.CommonInfo.Path.Value(), "");
        EXPECT_EQ(FileFingerprint(Folder(), "storage_node"), "405FED440547EADEF4AF");
    }
    // The Details memo holds the hosts as JSON. The empty HttpGatewayHost is left out of it.
    EXPECT_EQ(StoredMemo(Folder(), 1, "Details"), "{\"gatehost\":\"g\",\"host\":\"h\"}\n");
    // The stored password opens with the AES-256-ECB tool under the
    // SHA-256 of the built-in key text.
    const std::string stored = StoredMemo(Folder(), 1, "Password");
    // The plain password text does not appear in the stored memo, which holds hex text.
    EXPECT_EQ(stored.find("pw-n1"), std::string::npos);
    const std::string cipherPath = m_folder.File("password.bin");
    // The hex memo is turned back into bytes and written to a file for openssl to read.
    std::ofstream(cipherPath, std::ios::binary) << HexUtil::HexToBinary(stored);
    const std::string key = HashData(*CreateHasher(kHasherSha256), BuildBuiltInCipherKey());
    int exitCode = -1;
    // -nopad keeps openssl from stripping or checking padding, so the raw decrypted block is
    // returned.
    const std::string plain = xbase::test::RunProgram(
        {"openssl", "enc", "-d", "-aes-256-ecb", "-nopad", "-K", HexUtil::BinaryToHex(key), "-in", cipherPath},
        &exitCode);
    EXPECT_EQ(exitCode, 0);
    // The decrypted block starts with the password followed by a zero byte.
    EXPECT_EQ(plain.substr(0, 6), std::string("pw-n1\0", 6));
}

TEST_F(StorageNodeTest, PartialWritesMergeTheHostsAndKeepTheRest) {
    StorageNodePersistencyCodeBase nodes(m_factory, true);
    StorageNodeInfo node = MakeStorageNode(3, "n1");
    node.CommonInfo.HttpGatewayHost = std::string("web");
    nodes.AddStorageNode(node);
    // This change carries only Id and ActiveAccounts. The Modify keeps the password and hosts
    // already stored.
    StorageNodeInfo counts;
    counts.Id = 1;
    counts.ActiveAccounts = 7;
    nodes.ModifyStorageNode(counts);
    StorageNodeInfo read = nodes.GetStorageNodeInfo(1);
    EXPECT_EQ(read.ActiveAccounts.Value(), 7);
    EXPECT_EQ(read.CommonInfo.HttpGatewayHost.Value(), "web");
    EXPECT_EQ(GetText(read.CommonInfo.Password), "pw-n1");

    // An empty GatewayHost clears only that key in Details, and host and the HTTP gateway host
    // stay as they were.
    StorageNodeInfo noGateway;
    noGateway.Id = 1;
    noGateway.CommonInfo.GatewayHost = std::string();
    nodes.ModifyStorageNode(noGateway);
    read = nodes.GetStorageNodeInfo(1);
    EXPECT_EQ(read.CommonInfo.GatewayHost.Value(), "");
    EXPECT_EQ(GetText(read.CommonInfo.Host), "h");
    EXPECT_EQ(read.CommonInfo.HttpGatewayHost.Value(), "web");
}

TEST_F(StorageNodeTest, NodeWithoutPasswordReadsAsNotSpecifiedAndIsWrittenBackSo) {
    {
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        nodes.AddStorageNode(MakeStorageNode(3, "n1"));
    }
    // Empties the stored password memo behind the persistency object's back.
    SetStoredMemo(Folder(), 1, "Password", "");
    {
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        StorageNodeInfo read = nodes.GetStorageNodeInfo(1);
        // An empty stored password reads as the text "<Not specified>".
        EXPECT_EQ(GetText(read.CommonInfo.Password), "<Not specified>");
        read.ActiveAccounts = 2;
        nodes.ModifyStorageNode(read);  // as the recount of accounts does
    }
    std::string stored;
    WithTable(Folder(), "storage_node", nullptr, [&](CodeBaseTable& table) {
        table.Go(1);
        stored = table.GetMemoValue("Password");
    });
    // Writing the read node back stores "<Not specified>" encrypted instead of leaving the memo
    // empty.
    EXPECT_EQ(DecryptWithBuiltInKey(stored), "<Not specified>");
}

TEST_F(StorageNodeTest, BadDetailsMemoFailsNamingTheRecord) {
    {
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        nodes.AddStorageNode(MakeStorageNode(3, "n1"));
    }
    // The three bad memos are unparseable JSON, an array instead of an object, and a host that is
    // not a string. Each fails with 101 and a message quoting the memo text and naming the table
    // and record.
    for (const std::string& text : {std::string("{"), std::string("[1]"), std::string("{\"host\":[1]}")}) {
        SetStoredMemo(Folder(), 1, "Details", text);
        // The memo is changed before the persistency object is created for this round.
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        const Failure failure = CatchFailure([&] { nodes.GetStorageNodeInfo(1); });
        EXPECT_EQ(failure.code, 101) << text;
        EXPECT_EQ(failure.message, "Memo " + text + " is corrupted (table storage_node, record #1)");
    }
}

TEST_F(StorageNodeTest, LookupsEnumerationsAndTheirFailures) {
    StorageNodePersistencyCodeBase nodes(m_factory, true);
    // These three Adds get Ids 1, 2 and 3. The Insert keeps its own Id 10 and LocationId 8.
    nodes.AddStorageNode(MakeStorageNode(3, "b"));
    nodes.AddStorageNode(MakeStorageNode(3, "a"));
    nodes.AddStorageNode(MakeStorageNode(4, "a"));
    StorageNodeInfo inserted = MakeStorageNode(2, "z");
    inserted.Id = 10;
    inserted.LocationId = 8;
    nodes.InsertStorageNode(inserted);
    // The lookup by storage and name finds the node in storage 4, not the "a" in storage 3.
    EXPECT_EQ(nodes.GetStorageNodeInfoByName(4, "a").Id.Value(), 3);
    const auto names = [](const std::vector<StorageNodeInfo>& list) {
        std::vector<std::string> result;
        for (const auto& node : list) {
            result.push_back(GetText(node.CommonInfo.Name));
        }
        return result;
    };
    // Enumeration by storage yields names in order "a", "b", although "b" was added first.
    EXPECT_EQ(names(Drain(*nodes.EnumerateStorageNodes(3))), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names(Drain(*nodes.EnumerateStorageNodesByLocation(8))), std::vector<std::string>{"z"});
    EXPECT_EQ(Drain(*nodes.EnumerateAllStorageNodes()).size(), 4u);
    nodes.RemoveStorageNode(10);
    // After Id 10 is removed, the next Add gets 11, so the highest Id is not reused.
    EXPECT_EQ(nodes.AddStorageNode(MakeStorageNode(5, "y")), 11);

    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    StorageNodeInfo missing;
    missing.Id = 7;
    StorageNodeInfo sameId = MakeStorageNode(9, "q");
    sameId.Id = 1;
    // Insert fails with 1801 for an existing Id and for a name already used in the same storage. A
    // name padded with 50 blanks is not found. Scope None and operation 2 are refused with 105.
    const std::vector<Case> cases = {
        {[&] { nodes.InsertStorageNode(sameId); }, 1801, ""},
        {[&] { nodes.InsertStorageNode(MakeStorageNode(3, "a")); }, 1801, ""},
        {[&] { nodes.GetStorageNodeInfo(7); }, 1802, "Storage node #7 not found in the database"},
        {[&] { nodes.RemoveStorageNode(7); }, 1802, "Storage node #7 not found in the database."},
        {[&] { nodes.ModifyStorageNode(missing); }, 1802, "Storage node #7 not found in the database."},
        {[&] { nodes.GetStorageNodeInfoByName(3, "c"); }, 1802,
         "Storage node \"c\" of storage #3 not found in the database."},
        {[&] { nodes.GetStorageNodeInfoByName(3, "a" + std::string(50, ' ')); }, 1802, ""},
        {[&] { nodes.ModifyNodeAccounts(7, NodeAccountModification::Increment, NodeAccountScope::None); }, 105,
         "Node account modification scope not specified"},
        {[&] {
             nodes.ModifyNodeAccounts(1, static_cast<NodeAccountModification::Enum>(2), NodeAccountScope::Both);
         },
         105, "Invalid node account modification operation: 2"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code) << c.message;
        if (!c.message.empty()) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
    // None of the refused calls above added or removed a node.
    EXPECT_EQ(Drain(*nodes.EnumerateAllStorageNodes()).size(), 4u);
}

TEST_F(StorageNodeTest, AccountCountsMoveByOneAndNeverBelowZero) {
    StorageNodePersistencyCodeBase nodes(m_factory, true);
    StorageNodeInfo node = MakeStorageNode(3, "n");
    node.ActiveAccounts = 3;
    node.TotalAccounts = 5;
    nodes.AddStorageNode(node);
    // Increment with scope Both raises both counts, 3 to 4 and 5 to 6.
    nodes.ModifyNodeAccounts(1, NodeAccountModification::Increment, NodeAccountScope::Both);
    EXPECT_EQ(nodes.GetStorageNodeInfo(1).ActiveAccounts.Value(), 4);
    EXPECT_EQ(nodes.GetStorageNodeInfo(1).TotalAccounts.Value(), 6);
    // Five decrements from 4 stop at 0. With scope Active, the total stays 6.
    for (int i = 0; i < 5; ++i) {
        nodes.ModifyNodeAccounts(1, NodeAccountModification::Decrement, NodeAccountScope::Active);
    }
    EXPECT_EQ(nodes.GetStorageNodeInfo(1).ActiveAccounts.Value(), 0);
    EXPECT_EQ(nodes.GetStorageNodeInfo(1).TotalAccounts.Value(), 6);
    // A refused operation changes nothing.
    EXPECT_EQ(CatchFailure([&] {
                  // Operation value 2 is refused with 105 before any count changes.
                  nodes.ModifyNodeAccounts(1, static_cast<NodeAccountModification::Enum>(2), NodeAccountScope::Total);
              }).code,
              105);
    EXPECT_EQ(nodes.GetStorageNodeInfo(1).TotalAccounts.Value(), 6);
}

TEST_F(StorageNodeTest, OldestStructureConvertsThroughEverySixStepsKeepingRemovedNodes) {
    // The first stored layout of storage nodes, with the password and gateway host as character
    // fields and the host as a memo.
    const auto v1 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"Name", FieldInfo::Character, 52},
                                   {"Family", FieldInfo::Character, 52},
                                   {"User", FieldInfo::Character, 52},
                                   {"Password", FieldInfo::Character, 52},
                                   {"Host", FieldInfo::Memo},
                                   {"Path", FieldInfo::Character, 52},
                                   {"GateHost", FieldInfo::Character, 52},
                                   {"StorageId", FieldInfo::Int32},
                                   {"LocationId", FieldInfo::Int32},
                                   {"State", FieldInfo::Int32},
                                   {"ActiveAcc", FieldInfo::Int32},
                                   {"TotalAcc", FieldInfo::Int32},
                                   {"UsedStor", FieldInfo::Int64},
                                   {"TotalStor", FieldInfo::Int64}});
    WithTable(Folder(), "storage_node", v1.get(), [](CodeBaseTable& table) {
        // Node 1 has a password and node 2 has none. Both are given old State 9 and TotalStor 123.
        // Node 2 is then marked deleted.
        for (int32_t id : {1, 2}) {
            auto append = table.Append({});
            table.SetInt32("Id", id);
            table.SetString("Name", "n" + std::to_string(id));
            table.SetString("Family", "f");
            table.SetString("User", "u");
            table.SetString("Password", id == 1 ? "secret" : "");
            table.SetMemoValue("Host", "host" + std::to_string(id));
            table.SetString("Path", "/p");
            table.SetString("GateHost", "gw");
            table.SetInt32("StorageId", 4);
            table.SetInt32("State", 9);
            table.SetInt64("TotalStor", 123);
            append->Commit();
        }
        table.Go(2);
        table.DeleteRecord();
    });
    EXPECT_EQ(FileFingerprint(Folder(), "storage_node"), "117654D0F6241C897867");
    {
        StorageNodePersistencyCodeBase nodes(m_factory, true);
        // Open converts the file through all six versions.
        nodes.Open(nullptr);
        const StorageNodeInfo read = nodes.GetStorageNodeInfo(1);
        EXPECT_EQ(GetText(read.CommonInfo.Password), "secret");
        EXPECT_EQ(GetText(read.CommonInfo.Host), "host1");
        EXPECT_EQ(read.CommonInfo.GatewayHost.Value(), "gw");
        EXPECT_EQ(read.CommonInfo.Path.Value(), "/p");
        // Members absent from the old layout read with defaults, and the old State 9 reads as raw
        // state 1.
        EXPECT_EQ(read.ModeInfo.Mode.Value(), StorageNodeMode::Operable);
        EXPECT_EQ(read.ModeInfo.Message.Value(), "");
        EXPECT_EQ(read.StateInfo.State.Value().ToRaw(), 1u);
        EXPECT_EQ(read.StateInfo.TotalStorage.Value(), 123);
        EXPECT_EQ(read.StateInfo.PrivilegedStorage.Value(), 0);
        EXPECT_EQ(read.CommonInfo.CertificateInfo.CertificatePin.Value(), "");
    }
    // The converted file reaches the same fingerprint as a file written fresh in the round-trip
    // test.
    EXPECT_EQ(FileFingerprint(Folder(), "storage_node"), "405FED440547EADEF4AF");
    WithTable(Folder(), "storage_node", nullptr, [](CodeBaseTable& table) {
        // The deleted node 2 is still in the file with its deleted mark.
        ASSERT_EQ(table.GetRecordCount(), 2u);
        table.Go(2);
        EXPECT_TRUE(table.IsDeleted());
        // No password stays no password.
        EXPECT_EQ(table.GetMemoValue("Password"), "");
    });
}

// A node stored without a host cannot be read after the hosts move into
// Details: that one node is left out with a warning naming it, the others
// are converted.
TEST_F(StorageNodeTest, ANodeWithoutAHostIsLeftOutOfTheConversionWithAWarning) {
    const auto v1 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"Name", FieldInfo::Character, 52},
                                   {"Family", FieldInfo::Character, 52},
                                   {"User", FieldInfo::Character, 52},
                                   {"Password", FieldInfo::Character, 52},
                                   {"Host", FieldInfo::Memo},
                                   {"Path", FieldInfo::Character, 52},
                                   {"GateHost", FieldInfo::Character, 52},
                                   {"StorageId", FieldInfo::Int32},
                                   {"LocationId", FieldInfo::Int32},
                                   {"State", FieldInfo::Int32},
                                   {"ActiveAcc", FieldInfo::Int32},
                                   {"TotalAcc", FieldInfo::Int32},
                                   {"UsedStor", FieldInfo::Int64},
                                   {"TotalStor", FieldInfo::Int64}});
    WithTable(Folder(), "storage_node", v1.get(), [](CodeBaseTable& table) {
        // Node 2 is written with an empty host. Ids follow the record count, giving 1, 2 and 3.
        for (const char* host : {"h1", "", "h3"}) {
            const int32_t id = static_cast<int32_t>(table.GetRecordCount()) + 1;
            auto append = table.Append({});
            table.SetInt32("Id", id);
            table.SetString("Name", "n" + std::to_string(id));
            table.SetString("Family", "f");
            table.SetString("User", "u");
            table.SetString("Password", "pw");
            table.SetMemoValue("Host", host);
            table.SetInt32("StorageId", 4);
            append->Commit();
        }
    });
    // Warnings are captured through the default logger's sink. The sink and level are reset right
    // after Open so later tests log nothing.
    Logger& logger = dynamic_cast<Logger&>(DefaultLogger());
    std::vector<std::string> warnings;
    logger.SetLevel(LogLevel::Warning);
    logger.SetSink([&warnings](int32_t level, const std::string& text) {
        if (level == LogLevel::Warning) warnings.push_back(text);
    });
    StorageNodePersistencyCodeBase nodes(m_factory, true);
    // Open completes the conversion even though one node cannot be converted.
    EXPECT_NO_THROW(nodes.Open(nullptr));
    logger.SetSink(nullptr);
    logger.SetLevel(LogLevel::None);
    // Exactly one warning is logged, naming the node's Id, name and storage.
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "Storage node #2 \"n2\" of storage #4 has no host: left out of table \"storage_node\""});
    auto all = nodes.EnumerateAllStorageNodes();
    std::vector<std::string> kept;
    for (StorageNodeInfo node; all->Next(node);) {
        kept.push_back(std::to_string(node.Id.Value()) + " " + GetText(node.CommonInfo.Host));
    }
    // Only nodes 1 and 3 are enumerated after conversion.
    EXPECT_EQ(kept, (std::vector<std::string>{"1 h1", "3 h3"}));
}

TEST_F(StorageNodeTest, OlderStructureFingerprints) {
    // The same first layout as the conversion tests above.
    std::vector<FieldInfo> fields = {
        {"Id", FieldInfo::Int32},        {"Name", FieldInfo::Character, 52}, {"Family", FieldInfo::Character, 52},
        {"User", FieldInfo::Character, 52}, {"Password", FieldInfo::Character, 52}, {"Host", FieldInfo::Memo},
        {"Path", FieldInfo::Character, 52}, {"GateHost", FieldInfo::Character, 52}, {"StorageId", FieldInfo::Int32},
        {"LocationId", FieldInfo::Int32}, {"State", FieldInfo::Int32},     {"ActiveAcc", FieldInfo::Int32},
        {"TotalAcc", FieldInfo::Int32},  {"UsedStor", FieldInfo::Int64},   {"TotalStor", FieldInfo::Int64}};
    // Each of the six versions must carry the fingerprint of the structure before its changes.
    // Applying all six must give the current fingerprint.
    const auto& versions = StorageNodeTableHistory().GetVersions();
    ASSERT_EQ(versions.size(), 6u);
    auto structure = MakeStructure(fields);
    for (const auto& version : versions) {
        EXPECT_EQ(ComputeTableFingerprint(*structure), version.fingerprint);
        structure = TableStructureHistory::ApplyChanges(*structure, version);
    }
    EXPECT_EQ(ComputeTableFingerprint(*structure), "405FED440547EADEF4AF");
}

}  // namespace

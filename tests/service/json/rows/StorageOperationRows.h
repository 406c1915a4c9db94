/*
 * A table of rows for the JSON session's storage methods. Each row holds a method name, the reply
 * the service gives, a lambda that calls the method on a session taken as auto& and checks what it
 * decoded, and the params the call is expected to send. The two values built above the table, main
 * and online, are captured by copy in the rows that use them. Enumerations are read out with
 * DrainOperationRows and checked by count, or by content for plain ids.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/service/json/OperationRow.h"

// Storages, storage nodes and account nodes.
inline std::vector<OperationRow> StorageOperationRows() {
    // Only Name and PartnerId are set, so the storage objects in the AddStorage and ModifyStorage
    // params hold just those two keys.
    StorageInfo main;
    main.Name = OptionalNonEmptyString("Main");
    main.PartnerId = 17;
    StorageNodeStateInfo online;
    // The state set with Online alone is expected to go out as the array ["Online"], next to
    // UsedStorage 120.
    online.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    online.UsedStorage = 120;
    // Reading the rows: "{}" answers calls whose result is not read, and ModifyStorage's "ignored"
    // result likewise goes unchecked. A null result drains to nothing, and
    // EnumerateAllStorageNodes sends the params "null". The expected params list their keys in
    // alphabetical order. EnumerateStorageNodesByAccountId is called with {9, 4} but expects
    // [4,9], so the account ids go out sorted.
    std::vector<OperationRow> rows = {
        {"AddStorage", R"({"result":5})", [=](auto& s) { EXPECT_EQ(s.AddStorage(main), 5); },
         R"({"addStorageInfo":{"Name":"Main","PartnerId":17}})"},
        {"RemoveStorage", "{}", [](auto& s) { s.RemoveStorage(5); }, R"({"storageId":5})"},
        {"ModifyStorage", R"({"result":"ignored"})", [=](auto& s) { s.ModifyStorage(5, main); },
         R"({"storageId":5,"storageInfo":{"Name":"Main","PartnerId":17}})"},
        {"GetStorageInfo", R"({"result":{"Id":5,"Name":"Main"}})",
         [](auto& s) { EXPECT_EQ(GetText(s.GetStorageInfo(5).Name), "Main"); }, R"({"storageId":5})"},
        {"GetStorageInfoByName", R"({"result":{"Id":5}})",
         [](auto& s) { EXPECT_EQ(s.GetStorageInfoByName(17, "Main").Id.Value(), 5); },
         R"({"name":"Main","partnerId":17})"},
        {"EnumerateStorages", R"({"result":[{"Id":5,"Name":"S1","PartnerId":17},{"Id":6}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateStorages(17)).size(), 2u); }, R"({"partnerId":17})"},
        {"EnumerateSoftwareOnlyAncestralPartnersStorages", R"({"result":[{"Id":6}]})",
         [](auto& s) {
             // The reply holds one storage, so draining it gives exactly one row.
             EXPECT_EQ(DrainOperationRows(*s.EnumerateSoftwareOnlyAncestralPartnersStorages(17)).size(), 1u);
         },
         R"({"partnerId":17})"},
        {"AddStorageNode", R"({"result":9})", [](auto& s) { EXPECT_EQ(s.AddStorageNode(StorageNodeAccessInfo()), 9); },
         R"({"storageNodeInfo":{"CertificateInfo":null,"Family":null,"Host":null,"Name":null,"Password":null,)"
         R"("User":null}})"},
        {"RemoveStorageNode", "{}", [](auto& s) { s.RemoveStorageNode(9); }, R"({"storageNodeId":9})"},
        {"EnumerateStorageNodes", R"({"result":[{"Id":9},{"Id":10}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateStorageNodes(5)).size(), 2u); }, R"({"storageId":5})"},
        {"EnumerateStorageNodesByAccountId", R"({"result":[{"AccountId":4}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateStorageNodesByAccountId({9, 4})).size(), 1u); },
         R"({"accounts":[4,9]})"},
        {"EnumerateAllStorageNodes", R"({"result":null})",
         [](auto& s) { EXPECT_TRUE(DrainOperationRows(*s.EnumerateAllStorageNodes()).empty()); }, "null"},
        {"GetStorageNodeInfo", R"({"result":{"Id":9,"LocationId":2}})",
         [](auto& s) { EXPECT_EQ(s.GetStorageNodeInfo(9).LocationId.Value(), 2); }, R"({"storageNodeId":9})"},
        {"GetStorageNodeInfoByName", R"({"result":{"Id":9}})",
         [](auto& s) { EXPECT_EQ(s.GetStorageNodeInfoByName(5, "node1").Id.Value(), 9); },
         R"({"name":"node1","storageId":5})"},
        {"EnumerateEverHostedAccounts", R"({"result":[4,7]})",
         [](auto& s) {
             // The hosted accounts come back as plain int32 ids, compared whole, so their order 4,
             // 7 must survive decoding.
             EXPECT_EQ(DrainOperationRows(*s.EnumerateEverHostedAccounts(9)), (std::vector<int32_t>{4, 7}));
         },
         R"({"storageNodeId":9})"},
        {"AddAccountNode", R"({"result":33})", [](auto& s) { EXPECT_EQ(s.AddAccountNode(AccountNodeInfo()), 33); },
         R"({"accountNodeInfo":{"AccountId":0,"NodeRole":"Home","StorageNodeGuid":"","StorageNodeId":0}})"},
        {"RemoveAccountNode", "{}", [](auto& s) { s.RemoveAccountNode(33); }, R"({"accountNodeId":33})"},
        {"GetAccountNodeInfo", R"({"result":{"Id":33}})",
         [](auto& s) { EXPECT_EQ(s.GetAccountNodeInfo(33).Id.Value(), 33); }, R"({"accountNodeId":33})"},
        {"GetAccountNodeInfoByGuid", "{}",
         [](auto& s) { EXPECT_EQ(s.GetAccountNodeInfoByGuid("g"), AccountNodeInfo()); }, R"({"nodeGuid":"g"})"},
        // A size beyond 32 bits goes out whole.
        {"ReserveStorageOnAccountNode", "{}", [](auto& s) { s.ReserveStorageOnAccountNode("g", 5000000000); },
         R"({"nodeGuid":"g","reservedSize":5000000000})"},
        {"EnumerateAccountNodesByAccountId", R"({"result":[{"Id":33}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateAccountNodesByAccountId(4)).size(), 1u); },
         R"({"accountId":4})"},
        {"UpdateStorageNode", "{}", [](auto& s) { s.UpdateStorageNode(9, StorageNodeAccessInfo()); },
         R"({"storageNodeId":9,"updateWith":{"CertificateInfo":null,"Family":null,"Host":null,"Name":null,)"
         R"("Password":null,"User":null}})"},
        {"UpdateStorageNodeState", "{}", [=](auto& s) { s.UpdateStorageNodeState(9, online); },
         R"({"storageNodeId":9,"storageNodeStateInfo":{"State":["Online"],"UsedStorage":120}})"},
        {"UpdateStorageNodeMode", "{}", [](auto& s) { s.UpdateStorageNodeMode(9, StorageNodeModeInfo()); },
         R"({"storageNodeId":9,"storageNodeModeInfo":null})"},
        {"EnumerateStorageStatistics", R"({"result":[{},{}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateStorageStatistics(17)).size(), 2u); },
         R"({"partnerId":17})"},
        {"RelocateAccountNode", "{}", [](auto& s) { s.RelocateAccountNode(1, 2, 3); },
         R"({"accountId":1,"fromStorageNodeId":2,"toStorageNodeId":3})"},
        {"RelocateAccountNodeByToken", "{}", [](auto& s) { s.RelocateAccountNodeByToken("t", 2, 3); },
         R"({"fromStorageNodeId":2,"toStorageNodeId":3,"token":"t"})"},
        {"GetStorageNodeUpdateInfo", "{}",
         [](auto& s) { s.GetStorageNodeUpdateInfo(17); }, R"({"partnerId":17})"},
        {"ReportStorageNodeEnvironment", "{}",
         [](auto& s) { s.ReportStorageNodeEnvironment({9, "7.1", StorageNodeIntention::UpdateSucceeded, {}}); },
         R"({"storageNodeEnvironmentInfo":{"Intention":"UpdateSucceeded","StorageNodeId":9,)"
         R"("StorageNodeVersion":"7.1"}})"},
    };
    // The caller gets the rows in table order.
    return rows;
}

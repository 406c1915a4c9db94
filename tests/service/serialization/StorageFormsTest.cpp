/*
 * Checks the service JSON forms of storage node state, environment, node, storage and account-node
 * records, both written and read. Written runs a writer into a Json::Value, renders compact text
 * and drops the trailing newline, so each expected string is one line of JSON. Reads go through
 * ParseFormJson, which also flags test input that cannot be parsed. Read failures are caught as
 * SpecificException<105> and compared by message. One test checks that a read does not take the
 * writer's default for an absent field.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <string>

#include "base/Exception.h"
#include "model/json/JsonValues.h"
#include "service/serialization/StorageJson.h"
#include "service/serialization/StorageNodeJson.h"
#include "tests/support/AssertionRecorder.h"

namespace {

Json::Value ParseFormJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

std::string Written(const std::function<void(Json::Value&)>& write) {
    Json::Value json;
    write(json);
    std::string text = JsonSerialization::WriteCompactText(json);
    // WriteCompactText ends its output with a newline (the user form test expects it), and
    // pop_back removes it so the cases can be plain one-line strings.
    text.pop_back();
    return text;
}

TEST(StorageFormsTest, WritersGiveTheServiceForms) {
    StorageNodeStateInfo online;
    online.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    online.UsedStorage = 120;
    online.TotalStorage = 2000;
    online.PrivilegedStorage = 1500;
    StorageNodeStateInfo offline;
    offline.State = StorageNodeStateSet();
    offline.UsedStorage = 5;
    StorageNodeStateInfo migrated;
    migrated.State = StorageNodeStateSet().Set(StorageNodeState::Migrated).Set(StorageNodeState::Online);
    // Timestamp is left at its default here; stamped differs only by its timestamp, so the two
    // environment cases show Timestamp is written only when set.
    StorageNodeEnvironmentInfo report{17, "7.1.0", StorageNodeIntention::UpdateSucceeded, {}};
    StorageNodeEnvironmentInfo stamped = report;
    stamped.Timestamp = UnixTime::FromSeconds(1700000000);
    AccountNodeInfo accountNode;
    accountNode.Flags = AccountNodeFlagSet();
    struct Case {
        const char* name;
        std::function<void(Json::Value&)> write;
        const char* expected;
    };
    // Unset members are left out, while an empty State set writes as null. Migrated is set before
    // Online, yet Online is written first, following bit order. A StateInfo with nothing set
    // writes as a bare null.
    const Case cases[] = {
        {"online state", [&](Json::Value& j) { StorageNodeStateInfoJson::Write(online, j); },
         R"({"PrivilegedStorage":1500,"State":["Online"],"TotalStorage":2000,"UsedStorage":120})"},
        {"offline state", [&](Json::Value& j) { StorageNodeStateInfoJson::Write(offline, j); },
         R"({"State":null,"UsedStorage":5})"},
        {"flags in bit order", [&](Json::Value& j) { StorageNodeStateInfoJson::Write(migrated, j); },
         R"({"State":["Online","Migrated"]})"},
        {"nothing set", [&](Json::Value& j) { StorageNodeStateInfoJson::Write(StorageNodeStateInfo(), j); }, "null"},
        {"environment", [&](Json::Value& j) { StorageNodeEnvironmentInfoJson::Write(report, j); },
         R"({"Intention":"UpdateSucceeded","StorageNodeId":17,"StorageNodeVersion":"7.1.0"})"},
        {"environment with time", [&](Json::Value& j) { StorageNodeEnvironmentInfoJson::Write(stamped, j); },
         R"({"Intention":"UpdateSucceeded","StorageNodeId":17,"StorageNodeVersion":"7.1.0","Timestamp":1700000000})"},
        {"default node", [](Json::Value& j) { StorageNodeInfoJson::Write(StorageNodeInfo(), j); },
         R"({"CommonInfo":{"CertificateInfo":null,"Family":null,"Host":null,"Name":null,"Password":null,"User":null},)"
         R"("ModeInfo":null,"StateInfo":null})"},
        {"storage", [](Json::Value& j) { StorageInfoJson::Write(StorageInfo(), j); }, R"({"Name":null})"},
        {"account node", [&](Json::Value& j) { AccountNodeInfoJson::Write(accountNode, j); },
         R"({"AccountId":0,"Flags":null,"NodeRole":"Home","StorageNodeGuid":"","StorageNodeId":0})"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure, so one loop can hold every writer.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.write), c.expected);
    }
}

TEST(StorageFormsTest, AStorageNodeReadsFromTheServiceForm) {
    StorageNodeInfo node;
    // User null and Password "" both read as absent, the two State names set bits 0 and 1 for raw
    // 0b011, and TotalStorage keeps a value above the 32-bit range.
    StorageNodeInfoJson::Read(
        ParseFormJson(R"({"Id":9,"LocationId":1,"CommonInfo":{"Name":"node1","Host":"h:443","User":null,
            "Password":"","Family":null,"CertificateInfo":{"StartDate":-5,"CertificatePin":"pin"}},
            "StateInfo":{"State":["Full","Online"],"TotalStorage":5000000000},"ModeInfo":{"Mode":"OutOfService"}})"),
        node);
    EXPECT_EQ(node.Id, OptionalValue<int32_t>(9));
    EXPECT_EQ(GetText(node.CommonInfo.Name), "node1");
    EXPECT_FALSE(node.CommonInfo.User.IsPresent());
    EXPECT_FALSE(node.CommonInfo.Password.IsPresent());
    EXPECT_EQ(node.CommonInfo.CertificateInfo.StartDate.Value().Seconds(), -5);
    EXPECT_EQ(node.StateInfo.State.Value().ToRaw(), 0b011u);
    EXPECT_EQ(node.StateInfo.TotalStorage, OptionalValue<int64_t>(5000000000));
    EXPECT_EQ(node.ModeInfo.Mode, OptionalValue<StorageNodeMode::Enum>(StorageNodeMode::OutOfService));
}

TEST(StorageFormsTest, ReadFailuresNameTheKeysOnTheWay) {
    const std::string key = "JsonRpc: Key ";
    // Each message adds one "Key ... was not parsed:" prefix per object level on the path. "Count"
    // is a name the bitset rejects, CertificateInfo as an array fails at its inner Certificate
    // key, and a quoted Id is not turned into an int.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"StateInfo":{"State":["Count"]}})",
         key + "\"StateInfo\" was not parsed: " + key + "\"State\" was not parsed: invalid bitset<N> position"},
        {R"({"CommonInfo":{"CertificateInfo":[1]}})",
         key + "\"CommonInfo\" was not parsed: " + key + "\"CertificateInfo\" was not parsed: " + key +
             "\"Certificate\" was not parsed: json is not an object"},
        {R"({"Id":"9"})", key + "\"Id\" was not parsed: Type is not convertible to int"},
    };
    for (const auto& [json, text] : cases) {
        SCOPED_TRACE(json);
        StorageNodeInfo node;
        try {
            StorageNodeInfoJson::Read(ParseFormJson(json), node);
            // Reaching this line means Read did not throw, which counts as a failure of the case.
            ADD_FAILURE();
        } catch (const SpecificException<105>& failure) {
            EXPECT_EQ(failure.what(), text);
        }
    }
}

TEST(StorageFormsTest, UnsafeDefaultsAreNotTaken) {
    AccountNodeInfo node;
    // With NodeRole absent, Read leaves Undefined instead of the Home value a default-constructed
    // node writes.
    AccountNodeInfoJson::Read(ParseFormJson(R"({"AccountId":4})"), node);
    EXPECT_EQ(node.NodeRole, StorageNodeRole::Undefined);
    AccountNodeInfoJson::Read(ParseFormJson(R"({"NodeRole":"Cabs"})"), node);
    EXPECT_EQ(node.NodeRole, StorageNodeRole::Cabs);

    // The recorder collects any assertion the endpoint reads raise, so unknown names do not stop
    // the test; its entries are not checked.
    testsupport::AssertionRecorder assertions;
    // Absent, "Undefined" and an unknown name all give option bits 1, NotVerify gives 0 and
    // PinServerCertificate gives 4.
    const std::pair<const char*, int32_t> endpoints[] = {
        {R"({})", 1},
        {R"({"SslVerifyOption":"Undefined"})", 1},
        {R"({"SslVerifyOption":"Sometimes"})", 1},
        {R"({"SslVerifyOption":"NotVerify"})", 0},
        {R"({"SslVerifyOption":"PinServerCertificate"})", 4},
    };
    for (const auto& [json, option] : endpoints) {
        StorageNodeUpdateInfo info;
        // Each endpoint fragment is spliced into one object next to MaxAllowedVersion, which must
        // read as "7.2" in every case.
        StorageNodeUpdateInfoJson::Read(ParseFormJson(std::string(R"({"MaxAllowedVersion":"7.2","Endpoint":)") + json + "}"),
                                        info);
        EXPECT_EQ(info.UpdateEndpoint.OptionBits, option) << json;
        EXPECT_EQ(info.MaxAllowedVersion, "7.2");
    }
}

}  // namespace

/*
 * Drives JsonRestoreServiceManager through a RecordingJsonCaller. That caller records each method
 * name with its params string and plays back the reply set for that method. The first test pins
 * the exact JSON params of every operation. The others feed replies to each result shape: lists,
 * continuation pages, an optional root node and the key-hash check. Replies of the wrong shape
 * fail with code 105, and a missing result fails the key check with 211.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "service/restore/JsonRestoreServiceManager.h"
#include "tests/service/restore/RecordingJsonCaller.h"

using namespace RestoreManager;

namespace {

// Reuses one item for every Next call, so each pushed copy holds what Next wrote on that step.
template <typename T>
std::vector<T> DrainRestoreItems(IForwardIterator<T>& items) {
    std::vector<T> all;
    T item;
    while (items.Next(item)) all.push_back(item);
    return all;
}

// Offset and Size are each optional; passing {} leaves that one absent, and the expected JSON then
// leaves its key out.
IRestoreServiceManager::Range RestoreRange(OptionalValue<unsigned long long> offset,
                                           OptionalValue<unsigned long long> size) {
    IRestoreServiceManager::Range range;
    range.Offset = offset;
    range.Size = size;
    return range;
}

TEST(JsonRestoreServiceManagerTest, EachOperationSendsItsParams) {
    using Operation = std::function<void(const IRestoreServiceManager&)>;
    struct Case {
        const char* method;
        Operation run;
        const char* params;
    };
    // When these are absent, timeBound and searchScope are left out of the params, whereas an
    // absent range is still sent as "dataRange":null.
    const OptionalValue<AbsoluteTime> noTime;
    const OptionalValue<IRestoreServiceManager::NodeScopes> noScopes;
    IRestoreServiceManager::NodeScopes bothScopes;
    bothScopes.Set(RestoreNodeScope::IncludeRemoved).Set(RestoreNodeScope::IncludeOldestNotRemoved);
    // In each expected string the keys are in alphabetical order. 4294967296 is 2^32 and
    // 18446744073709551615 is the largest unsigned 64-bit value, so both must pass through
    // unnarrowed. 1ull << 40 is written as 1099511627776.
    const std::vector<Case> cases = {
        {"EnumerateSessions", [](const auto& m) { m.EnumerateSessions(); }, "null"},
        {"EnumerateCabinets", [](const auto& m) { m.EnumerateCabinets({}); }, R"({"dataRange":null})"},
        {"EnumerateCabinets", [](const auto& m) { m.EnumerateCabinets(RestoreRange({}, 100ull)); },
         R"({"dataRange":{"Size":100}})"},
        {"EnumerateCabinets",
         [](const auto& m) { m.EnumerateCabinets(RestoreRange(4294967296ull, 18446744073709551615ull)); },
         R"({"dataRange":{"Offset":4294967296,"Size":18446744073709551615}})"},
        {"EnumerateSessionNodes", [](const auto& m) { m.EnumerateSessionNodes(7, RestoreRange(2ull, {})); },
         R"({"dataRange":{"Offset":2},"sessionId":7})"},
        {"EnumerateRemovedSessionNodes", [](const auto& m) { m.EnumerateRemovedSessionNodes(-1, {}); },
         R"({"dataRange":null,"sessionId":-1})"},
        {"GetRootNode", [&](const auto& m) { m.GetRootNode(Plugin::MySql, noTime); }, R"({"plugin":"MySql"})"},
        {"GetRootNode", [](const auto& m) { m.GetRootNode(Plugin::FileSystem, AbsoluteTime{1ull << 40}); },
         R"({"plugin":"FileSystem","timeBound":1099511627776})"},
        {"GetNodeChildren", [&](const auto& m) { m.GetNodeChildren(5, noTime, noScopes, ""); },
         R"({"continuationToken":"","parentNodeId":5})"},
        {"GetNodeChildren", [&](const auto& m) { m.GetNodeChildren(5, AbsoluteTime{3}, bothScopes, "t/2 \"x\""); },
         R"({"continuationToken":"t/2 \"x\"","parentNodeId":5,"searchScope":["IncludeRemoved","IncludeOldestNotRemoved"],"timeBound":3})"},
        {"EnumerateNodesByName", [](const auto& m) { m.EnumerateNodesByName("a b", {}); },
         R"({"dataRange":null,"nodeName":"a b"})"},
        {"GetNodeSlices", [](const auto& m) { m.GetNodeSlices(1, 2, SliceSearchScope::SlicesAndPatches, 0, {}, "k"); },
         R"({"continuationToken":"k","nodeId":1,"nodeVersion":2,"ordinal":0,"searchScope":"SlicesAndPatches"})"},
        {"GetNodeSlices", [](const auto& m) { m.GetNodeSlices(1, 2, SliceSearchScope::SlicesOnly, 3, 9, ""); },
         R"({"continuationToken":"","endOrdinal":9,"nodeId":1,"nodeVersion":2,"ordinal":3,"searchScope":"SlicesOnly"})"},
        {"GetNodeChildrenWithFirstSlice",
         [&](const auto& m) { m.GetNodeChildrenWithFirstSlice(4, noTime, bothScopes, "n"); },
         R"({"continuationToken":"n","parentNodeId":4,"restoreNodeSearchScope":["IncludeRemoved","IncludeOldestNotRemoved"]})"},
        {"EnumerateErrors", [](const auto& m) { m.EnumerateErrors(3, {}); }, R"({"dataRange":null,"sessionId":3})"},
        {"EnumerateErrorDetails", [](const auto& m) { m.EnumerateErrorDetails(8, RestoreRange(0ull, 0ull)); },
         R"({"dataRange":{"Offset":0,"Size":0},"errorId":8})"},
        {"VerifyEncryptionKeyHash", [](const auto& m) { m.VerifyEncryptionKeyHash("ab=="); },
         R"({"encryptionKeyHash":"ab=="})"},
    };
    // A new caller and manager for each case keep Calls() to that case's request alone. Only
    // VerifyEncryptionKeyHash gets an answer, because without a result it throws 211, as the last
    // test shows.
    for (const Case& c : cases) {
        RecordingJsonCaller caller;
        caller.Answer("VerifyEncryptionKeyHash", R"({"result": true})");
        JsonRestoreServiceManager manager(caller);
        c.run(manager);
        // ASSERT stops the loop when a call count is wrong, so each operation must send exactly
        // one request.
        ASSERT_EQ(caller.Calls().size(), 1u) << c.method;
        EXPECT_EQ(caller.Calls()[0].first, c.method);
        EXPECT_EQ(caller.Calls()[0].second, c.params) << c.method;
    }
}

TEST(JsonRestoreServiceManagerTest, ListsReadTheirRecordsOrNothing) {
    struct Case {
        const char* reply;
        std::vector<int32_t> ids;
        bool fails;
    };
    // A null or missing result gives an empty list. An object instead of an array, or one item of
    // the wrong type, fails the whole call instead of yielding the items read so far.
    const std::vector<Case> cases = {
        {R"({"result": [{"NodeId": 1}, {"NodeId": 2}]})", {1, 2}, false},
        {R"({"result": null})", {}, false},
        {"{}", {}, false},
        {R"({"result": {"NodeId": 1}})", {}, true},
        {R"({"result": [{"NodeId": 1}, {"NodeId": "x"}]})", {}, true},
    };
    for (const Case& c : cases) {
        RecordingJsonCaller caller;
        caller.Answer("EnumerateSessionNodes", c.reply);
        JsonRestoreServiceManager manager(caller);
        if (c.fails) {
            // The exception comes from the call itself, so a bad reply never produces an
            // enumerator.
            EXPECT_THROW(manager.EnumerateSessionNodes(1, {}), SpecificException<105>) << c.reply;
            continue;
        }
        auto nodes = manager.EnumerateSessionNodes(1, {});
        // Even a null or missing result yields an enumerator rather than nullptr; it is simply
        // empty.
        ASSERT_NE(nodes, nullptr);
        std::vector<int32_t> ids;
        for (const Node& node : DrainRestoreItems(*nodes)) ids.push_back(node.NodeId);
        EXPECT_EQ(ids, c.ids) << c.reply;
    }
}

TEST(JsonRestoreServiceManagerTest, PagesCarryTheirTokenThroughUnchanged) {
    struct Case {
        const char* reply;
        size_t items;
        const char* token;
        bool fails;
    };
    // The empty object {} still counts as an item. A page without Items has none but keeps its
    // token. A null result gives an empty page with an empty token. An array result, or Items that
    // is an object, fails with 105.
    const std::vector<Case> cases = {
        {R"({"result": {"ContinuationToken": "p2 \u00e9", "Items": [{"Slice": {"Ordinal": 1}}, {}]}})", 2,
         "p2 \xc3\xa9", false},
        {R"({"result": {"ContinuationToken": "", "Items": []}})", 0, "", false},
        {R"({"result": {"ContinuationToken": "last"}})", 0, "last", false},
        {R"({"result": null})", 0, "", false},
        {R"({"result": []})", 0, "", true},
        {R"({"result": {"Items": {}}})", 0, "", true},
    };
    for (const Case& c : cases) {
        RecordingJsonCaller caller;
        caller.Answer("GetNodeSlices", c.reply);
        JsonRestoreServiceManager manager(caller);
        if (c.fails) {
            EXPECT_THROW(manager.GetNodeSlices(1, 1, SliceSearchScope::SlicesOnly, 0, {}, ""), SpecificException<105>)
                << c.reply;
            continue;
        }
        auto page = manager.GetNodeSlices(1, 1, SliceSearchScope::SlicesOnly, 0, {}, "");
        EXPECT_EQ(DrainRestoreItems(*page).size(), c.items) << c.reply;
        // The token is read after draining, so reading the items must not change it.
        EXPECT_EQ(page->GetContinuationToken(), c.token) << c.reply;
    }
}

TEST(JsonRestoreServiceManagerTest, ARootAndAKeyCheckNeedAnAnswer) {
    RecordingJsonCaller caller;
    JsonRestoreServiceManager manager(caller);
    caller.Answer("GetRootNode", R"({"result": {"NodeId": 12, "Type": "FileSystemRoot"}})");
    const OptionalValue<Node> root = manager.GetRootNode(Plugin::FileSystem, {});
    ASSERT_TRUE(root.IsPresent());
    EXPECT_EQ(root.Value().NodeId, 12);
    EXPECT_EQ(root.Value().Type, NodeType::FileSystemRoot);
    // A null root is no root, not a root made of defaults.
    caller.Answer("GetRootNode", R"({"result": null})");
    // A null result gives an absent root.
    EXPECT_FALSE(manager.GetRootNode(Plugin::FileSystem, {}).IsPresent());
    caller.Answer("GetRootNode", "{}");
    // A missing result gives an absent root too, with no exception, unlike the key check below.
    EXPECT_FALSE(manager.GetRootNode(Plugin::FileSystem, {}).IsPresent());

    struct Case {
        const char* reply;
        bool value;
        int32_t failure;
    };
    // Accepted forms are 1/0, the string "TRUE" and JSON booleans. Null and an unrecognised string
    // fail with 105, and a missing result fails with 211.
    const std::vector<Case> cases = {
        {R"({"result": 1})", true, 0},       {R"({"result": 0})", false, 0},
        {R"({"result": "TRUE"})", true, 0},  {R"({"result": false})", false, 0},
        {R"({"result": null})", false, 105}, {R"({"result": "yes"})", false, 105},
        // No answer is no confirmation.
        {"{}", false, 211},
    };
    for (const Case& c : cases) {
        caller.Answer("VerifyEncryptionKeyHash", c.reply);
        // One loop checks both outcomes: a returned value requires an expected failure of 0, and a
        // thrown Exception must carry the expected code.
        try {
            EXPECT_EQ(manager.VerifyEncryptionKeyHash("h"), c.value) << c.reply;
            EXPECT_EQ(c.failure, 0) << c.reply;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), c.failure) << c.reply << ": " << failure.what();
        }
    }
}

}  // namespace

/*
 * Checks how the restore record readers turn JSON into model records. It covers defaults kept for
 * missing keys, flag lists, Base64 fields, path normalisation to backslashes, enum names looked up
 * through their tables, optional nested records, and failure messages that name each key on the
 * way down. Each test parses literal JSON with ParseRecordJson and reads it into a fresh or reused
 * record. Reads that should fail go through RecordReadFailure, which also checks the error code.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "model/json/JsonEnums.h"
#include "service/restore/RestoreRecordsJson.h"
#include "tests/support/AssertionRecorder.h"

using namespace RestoreManager;

namespace {

// Parses with JsonCpp's reader. A parse failure is logged as a non-fatal test failure showing the
// text, and the caller still gets whatever value the reader built.
Json::Value ParseRecordJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

// Runs one record reader on parsed text and returns the message of the Exception it throws, after
// checking that its code is 105. A read that succeeds returns an empty string, so a comparison
// against an expected message then fails. Exceptions of other types propagate out of the test.
template <typename T, typename Reader>
std::string RecordReadFailure(const std::string& text, Reader read, T& record) {
    try {
        read(ParseRecordJson(text), record);
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
        return failure.what();
    }
    return std::string();
}

// A default Node carries only the IsUserSelectable transient bit. Reading a "Hidden" list into it
// afterwards leaves both bits set.
TEST(RestoreRecordsJsonTest, AnEmptyNodeKeepsItsDefaultsAndStaysUserSelectable) {
    Node node;
    NodeJson::Read(ParseRecordJson("{}"), node);
    EXPECT_EQ(node.Type, NodeType::Undefined);
    EXPECT_EQ(node.Content.Type, NodeType::Undefined);
    EXPECT_FALSE(node.Content.FileId.IsPresent());
    EXPECT_EQ(node.TransientFlags.ToRaw(), 1u << NodeTransientFlag::IsUserSelectable);
    EXPECT_TRUE(node.Flags.None());

    // Metainfo and FileId arrive as Base64 and are compared below as raw bytes. CreationTime takes
    // the largest uint64 value, and the string "TRUE" reads as true for Removed.
    NodeJson::Read(ParseRecordJson(R"({"TransientFlags": ["Hidden"], "Flags": ["IsRoot", "Uncommited"],
        "Metainfo": "AAE=", "CreationTime": 18446744073709551615, "Removed": "TRUE",
        "Content": {"FileId": "AQI=", "FullPathToContent": "C:/a", "Type": "File"}})"),
                   node);
    EXPECT_TRUE(node.TransientFlags.Test(NodeTransientFlag::Hidden));
    EXPECT_TRUE(node.TransientFlags.Test(NodeTransientFlag::IsUserSelectable));
    EXPECT_TRUE(node.Flags.Test(NodeFlag::IsRoot));
    EXPECT_TRUE(node.Flags.Test(NodeFlag::Uncommited));
    EXPECT_EQ(node.Metainfo, std::string("\x00\x01", 2));
    EXPECT_EQ(node.CreationTime, 18446744073709551615ull);
    EXPECT_TRUE(node.Removed);
    EXPECT_EQ(node.Content.FileId.Value(), "\x01\x02");
    // The forward slash in FullPathToContent comes back as a backslash.
    EXPECT_EQ(node.Content.FullPathToContent.Get().Text(), "C:\\a");
    EXPECT_EQ(node.Content.Type, NodeType::File);

    // Metainfo that is no Base64 is kept as the node sent it.
    NodeJson::Read(ParseRecordJson(R"({"Metainfo": "size=3; ***"})"), node);
    EXPECT_EQ(node.Metainfo, "size=3; ***");
}

// Node paths come in either separator and are held with backslashes, their
// components recorded; every record holds a value of its own.
TEST(RestoreRecordsJsonTest, NodePathsAreBackslashedWithTheirComponents) {
    Node node;
    // A default path holds empty text.
    EXPECT_TRUE(node.FullPath.Get().IsEmpty());
    NodeJson::Read(ParseRecordJson(R"({"FullPath": "C:/Users\\ann/docs", "Content": {"FullPathToContent": "/a/b"}})"),
                   node);
    EXPECT_EQ(node.FullPath.Get().Text(), "C:\\Users\\ann\\docs");
    std::vector<std::string> components;
    for (size_t index = 0; index < node.FullPath.Get().Components().size(); ++index) {
        components.emplace_back(node.FullPath.Get().Component(index));
    }
    // The input mixes both separators, because the JSON escape yields one backslash. The
    // components start with an empty entry ahead of the drive.
    EXPECT_EQ(components, (std::vector<std::string>{"", "C:", "Users", "ann", "docs"}));
    EXPECT_EQ(node.Content.FullPathToContent.Get().Text(), "\\a\\b");

    const Node copy = node;
    EXPECT_EQ(copy.FullPath.Get().Text(), node.FullPath.Get().Text());
    // The copy holds its own path value rather than sharing the original's.
    EXPECT_FALSE(copy.FullPath.Get().SharesValueWith(node.FullPath.Get()));

    // Null is the empty text; a number is no path and names its key.
    NodeJson::Read(ParseRecordJson(R"({"FullPath": null})"), node);
    EXPECT_EQ(node.FullPath.Get().Text(), "");
    // A number is refused, and the message is prefixed with the key it was read under.
    EXPECT_EQ(RecordReadFailure(R"({"FullPath": 7})", &NodeJson::Read, node),
              "JsonRpc: Key \"FullPath\" was not parsed: Type is not convertible to string");
}

// Each case reads one object under a fresh AssertionRecorder, which collects the expressions of
// internal assertions that fired during the read. An unknown name leaves the field at its default
// and records a single "false".
TEST(RestoreRecordsJsonTest, NamesReadThroughTheirTables) {
    struct Case {
        const char* json;
        int32_t expected;
        std::vector<std::string> assertions;
    };
    const std::vector<Case> nodeTypes = {
        {R"({"Type": "Volume"})", 1, {}},
        {R"({"Type": "ExchangeMailbox"})", 181, {}},
        {R"({"Type": "LinuxBootLoaderRoot"})", 174, {}},
        // The node-type table has no closing row.
        {R"({"Type": "Count"})", -1, {"false"}},
        // Null keeps the default.
        {R"({"Type": null})", -1, {}},
    };
    // For Node.Type, an unknown name and null both leave -1, but only the unknown name asserts.
    for (const Case& c : nodeTypes) {
        testsupport::AssertionRecorder assertions;
        Node node;
        NodeJson::Read(ParseRecordJson(c.json), node);
        EXPECT_EQ(node.Type, c.expected) << c.json;
        EXPECT_EQ(assertions.Expressions(), c.assertions) << c.json;
    }
    const std::vector<Case> plugins = {
        {R"({"PluginId": "MySql"})", 15, {}},
        {R"({"PluginId": "Floppy"})", 0, {"false"}},
        // Null reads as a name without a row.
        {R"({"PluginId": null})", 0, {"false"}},
    };
    // For PluginId, null is treated like an unknown name: the value stays 0 and one assertion
    // fires.
    for (const Case& c : plugins) {
        testsupport::AssertionRecorder assertions;
        Session session;
        SessionJson::Read(ParseRecordJson(c.json), session);
        EXPECT_EQ(static_cast<int32_t>(session.PluginId), c.expected) << c.json;
        EXPECT_EQ(assertions.Expressions(), c.assertions) << c.json;
    }
    // The node-type table answers in both directions, by name and by number.
    EXPECT_EQ(NodeTypeNames().FromString("VssFileGroupSeparator"), 59);
    EXPECT_EQ(NodeTypeNames().ToString(131), "LostAndFound");
}

TEST(RestoreRecordsJsonTest, ACabinetTypeWithTwoNamesReadsBothAndWritesTheFirst) {
    SliceInfo slice;
    SliceInfoJson::Read(ParseRecordJson(R"({"CabinetType": "NoContent_Obsolete", "ContentType": "Patch"})"), slice);
    EXPECT_EQ(slice.CabinetType, CabinetType::NoContent_Obsolete);
    EXPECT_EQ(slice.ContentType, ContentType::Patch);
    // Two names map to the value 7: "NoContent_Obsolete" and "DefinedSliceTypesCount". Writing 7
    // yields the first of them, so a read followed by a write does not give back the second name.
    SliceInfoJson::Read(ParseRecordJson(R"({"CabinetType": "DefinedSliceTypesCount"})"), slice);
    EXPECT_EQ(slice.CabinetType, 7);
    Json::Value written;
    JsonSerialization::WriteEnum(CabinetType::DefinedSliceTypesCount, CabinetTypeNames(), written);
    EXPECT_EQ(written.asString(), "NoContent_Obsolete");
}

TEST(RestoreRecordsJsonTest, OptionalSlicesAreAbsentOrPresentWithTheirDefaults) {
    SliceWithPatchInfo item;
    SliceWithPatchInfoJson::Read(ParseRecordJson(R"({"Slice": {"NodeId": 4, "DataCrc": 4294967295}})"), item);
    EXPECT_EQ(item.Slice.NodeId, 4);
    EXPECT_EQ(item.Slice.DataCrc, 4294967295u);
    // Without a Patch key the optional stays absent, yet its held value still carries the -1
    // defaults.
    EXPECT_FALSE(item.Patch.IsPresent());
    EXPECT_EQ(item.Patch.Value().SliceSize, -1);
    EXPECT_EQ(item.Patch.Value().OffsetInCabinet, -1);

    SliceWithPatchInfo nullPatch;
    // An explicit null makes Patch present, filled with those same defaults.
    SliceWithPatchInfoJson::Read(ParseRecordJson(R"({"Patch": null})"), nullPatch);
    ASSERT_TRUE(nullPatch.Patch.IsPresent());
    EXPECT_EQ(nullPatch.Patch.Value().CabinetId, -1);
    EXPECT_EQ(nullPatch.Patch.Value().DataSize, -1);

    NodeWithFirstSlice child;
    NodeWithFirstSliceJson::Read(
        ParseRecordJson(R"({"NodeInfo": {"NodeId": 9}, "FirstSliceInfo": {"Ordinal": 2}})"), child);
    EXPECT_EQ(child.NodeInfo.NodeId, 9);
    // A nested NodeInfo gets the same IsUserSelectable default as a top-level Node.
    EXPECT_TRUE(child.NodeInfo.TransientFlags.Test(NodeTransientFlag::IsUserSelectable));
    ASSERT_TRUE(child.FirstSliceInfo.IsPresent());
    EXPECT_EQ(child.FirstSliceInfo.Value().Ordinal, 2);
}

TEST(RestoreRecordsJsonTest, SessionsCabinetsAndErrorsReadTheirExactKeys) {
    Session session;
    SessionJson::Read(ParseRecordJson(R"({"Id": 3, "Status": "CompletedWithErrors", "Type": "StandbyImageBackup",
        "Flags": ["Accelerated"], "TransientValues": {"ToProcessCount": 5, "Flags": ["WasAcceleratedOnStart"]},
        "BuildVersion": "1.2"})"),
                      session);
    EXPECT_EQ(session.Id.Value(), 3);
    EXPECT_EQ(session.Status, SessionStatus::CompletedWithErrors);
    EXPECT_EQ(session.Type, RestoreManager::SessionType::StandbyImageBackup);
    EXPECT_TRUE(session.Flags.Test(SessionFlag::Accelerated));
    EXPECT_EQ(session.TransientValues.ToProcessCount, 5);
    EXPECT_TRUE(session.TransientValues.Flags.Test(TransientValuesFlag::WasAcceleratedOnStart));
    EXPECT_EQ(session.BuildVersion.Value(), "1.2");

    CabinetInfo cabinet;
    // An empty Location string leaves the optional absent. SessionId was not sent and is absent
    // too.
    CabinetInfoJson::Read(ParseRecordJson(R"({"Id": 8, "BlockType": "Patch", "Location": "", "Size": 10})"), cabinet);
    EXPECT_EQ(cabinet.Id.Value(), 8);
    EXPECT_EQ(cabinet.BlockType, BlockType::Patch);
    EXPECT_FALSE(cabinet.Location.IsPresent());
    EXPECT_FALSE(cabinet.SessionId.IsPresent());

    ErrorInfo error;
    // ErrorInfo reads the lowercase keys code, message and count. The capitalised "Code" is
    // ignored, so code stays 0.
    ErrorInfoJson::Read(ParseRecordJson(R"({"Code": 7, "message": "m", "count": 2})"), error);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.message, "m");
    EXPECT_EQ(error.count, 2);

    ErrorDetailsInfo details;
    ErrorDetailsInfoJson::Read(ParseRecordJson(R"({"GroupId": 1, "Plugin": 15, "ErrorText": "t"})"), details);
    EXPECT_EQ(details.Plugin, 15);
    EXPECT_EQ(details.ErrorText, "t");
}

TEST(RestoreRecordsJsonTest, FailuresNameEveryKeyOnTheWay) {
    struct Case {
        const char* json;
        const char* failure;
    };
    const std::vector<Case> nodeCases = {
        {R"({"Content": {"Type": 5}})",
         "JsonRpc: Key \"Content\" was not parsed: JsonRpc: Key \"Type\" was not parsed: "
         "Type is not convertible to string"},
        {"[1]", "JsonRpc: Key \"NodeId\" was not parsed: json is not an object"},
    };
    for (const Case& c : nodeCases) {
        Node node;
        const std::string failure = RecordReadFailure(c.json, &NodeJson::Read, node);
        // Only the message's prefix is compared, using rfind at position 0. The array "[1]" fails
        // on NodeId, the first key a Node reads.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << c.json << ": " << failure;
    }

    // The closing row sent as a flag fails the record and sets nothing.
    CabinetInfo cabinet;
    // The message comes from std::bitset's range check. Cabinet.Flags stays empty even though
    // "ToBeCleaned" came first, so the list is applied all or nothing.
    EXPECT_EQ(RecordReadFailure(R"({"Flags": ["ToBeCleaned", "Count"]})", &CabinetInfoJson::Read, cabinet),
              "JsonRpc: Key \"Flags\" was not parsed: invalid bitset<N> position");
    EXPECT_TRUE(cabinet.Flags.None());

    SliceInfo slice;
    // DataCrc is unsigned, so -1 fails under its key.
    EXPECT_EQ(RecordReadFailure(R"({"DataCrc": -1})", &SliceInfoJson::Read, slice).rfind(
                  "JsonRpc: Key \"DataCrc\" was not parsed: ", 0),
              0u);
}

}  // namespace

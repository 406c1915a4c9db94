/*
 * Tests location and region operations on `OperationRowsFixture`. It runs the shared row table,
 * then checks replies of the wrong shape. An add without an id fails with 211. Other malformed
 * replies fail with 105, naming the key chain and, for adds, warning that the call is not sent
 * again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/service/json/OperationRowsFixture.h"
#include "tests/service/json/rows/LocationOperationRows.h"
#include "tests/support/ErrorText.h"

namespace {

using LocationOperationsTest = OperationRowsFixture;

TEST_F(LocationOperationsTest, RequestsCarryTheirParamsAndRepliesAreRead) {
    const std::vector<OperationRow> rows = LocationOperationRows();
    RunRows(rows);
}

TEST_F(LocationOperationsTest, RepliesOfTheWrongShapeFailNamingTheirKey) {
    struct Case {
        const char* name;
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        int32_t code;
        const char* text;
    };
    // `{"id":4}` has no inner `result`, so it counts as missing and gives 211. A text id instead
    // gives 105 yet keeps the add's not-sent-again suffix. Read operations get no "JSON-RPC call"
    // prefix.
    const Case cases[] = {
        // An added record without its id is no record 0; the addition may
        // have been made all the same.
        {"location without id", "{}", [](auto& s) { s.AddLocation(LocationInfo()); }, 211,
         "JSON-RPC call AddLocation: Protocol error: Malformed result; the request may have been carried out, so it "
         "is not sent again."},
        {"region without id", R"({"id":4})", [](auto& s) { s.AddRegion(RegionInfo()); }, 211,
         "JSON-RPC call AddRegion: Protocol error: Malformed result; the request may have been carried out, so it "
         "is not sent again."},
        {"id of the wrong type", R"({"result":"4"})", [](auto& s) { s.AddRegion(RegionInfo()); }, 105,
         R"(JSON-RPC call AddRegion: JsonRpc: Key "result" was not parsed: Type is not convertible to int; the )"
         "request may have been carried out, so it is not sent again."},
        {"list that is an object", R"({"result":{"Id":1}})", [](auto& s) { s.EnumerateLocations(); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Array value is expected.)"},
        {"result object that is a text", R"("x")", [](auto& s) { s.GetLocationInfo(1); }, 105,
         R"(JsonRpc: Key "result" was not parsed: json is not an object)"},
        {"list element of the wrong shape", R"({"result":[{"Id":1},{"Name":5}]})",
         [](auto& s) { s.EnumerateRegions(); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Key "Name" was not parsed: Type is not convertible to string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.result);
        // The code and the whole message must match exactly, not just a fragment of the message.
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] { c.run(m_session); }),
                  std::make_pair(c.code, std::string(c.text)));
    }
}

}  // namespace

/*
 * Tests the JSON forms of audit records and the name tables behind them: the entity, operation and
 * result tables for audit actions, and ErrorCodeNames for error codes. Records are written with
 * formtest's Written into compact JSON text and read from text parsed with Parse.
 * AssertionRecorder catches failed internal assertions so that tests can count them. The tests
 * cover table rows in both directions, default and round-tripped actions, lenient reads of unknown
 * names, failure messages that name their key, nested detailed actions, and a name for every code
 * that has its own message text.
 */
#include <gtest/gtest.h>

#include "core/config/ErrorCodeText.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/AuditJson.h"
#include "service/serialization/ErrorCodeNames.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(AuditFormsTest, TablesHoldTheirRows) {
    testsupport::AssertionRecorder recorder;
    struct Row {
        const EnumNameMap& names;
        int32_t value;
        const char* name;
    };
    // The closing "Count" rows are included and answer in both directions like any other row.
    const Row rows[] = {
        {AuditActionEntityJsonNames(), 0, "Undefined"},
        {AuditActionEntityJsonNames(), 1, "Account"},
        {AuditActionEntityJsonNames(), 22, "FennickLicense"},
        {AuditActionEntityJsonNames(), 147, "GetPartnerInfoHistory"},
        {AuditActionEntityJsonNames(), 160, "Passport"},
        {AuditActionEntityJsonNames(), 161, "UserInvitation"},
        {AuditActionEntityJsonNames(), 162, "Count"},
        {AuditActionOperationJsonNames(), 27, "ModifyById"},
        {AuditActionOperationJsonNames(), 61, "AddInvitationLink"},
        {AuditActionOperationJsonNames(), 62, "Count"},
        {AuditActionResultJsonNames(), 1, "Succeeded"},
        {AuditActionResultJsonNames(), 2, "Restricted"},
        {AuditActionResultJsonNames(), 3, "Count"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.names.ToString(row.value), row.name);
        EXPECT_EQ(row.names.FromString(row.name), row.value);
    }
    // None of these lookups fired an assertion.
    EXPECT_TRUE(recorder.Expressions().empty());
    // The enumerations of the model number the same rows.
    EXPECT_EQ(AuditActionEntityJsonNames().FromString("ViewDelivery"), AuditActionEntity::ViewDelivery);
    EXPECT_EQ(AuditActionOperationJsonNames().FromString("PasswordChange"), AuditActionOperation::PasswordChange);
}

TEST(AuditFormsTest, DefaultActionWrittenAndReadBack) {
    testsupport::AssertionRecorder recorder;
    // A default action writes every key. ErrorCode 0 is written as "Success".
    EXPECT_EQ(Written(AuditActionInfo(), AuditActionInfoJson::Write),
              R"({"Details":"","Entity":"Undefined","EntityPartnerId":0,"ErrorCode":"Success","Operation":"Undefined",)"
              R"("PartnerId":0,"Result":"Undefined","Timestamp":0,"UserId":0})");
    EXPECT_TRUE(recorder.Expressions().empty());

    // Aggregate order: timestamp, entity partner, entity, partner, user, operation, result, error
    // code 1701, details, then five empty strings.
    AuditActionInfo action{UnixTime::FromSeconds(1700000000),
                           3,
                           AuditActionEntity::Account,
                           4,
                           5,
                           AuditActionOperation::ModifyById,
                           AuditActionResult::Restricted,
                           1701,
                           "denied",
                           "",
                           "",
                           "",
                           "",
                           ""};
    const std::string text = Written(action, AuditActionInfoJson::Write);
    EXPECT_EQ(text,
              R"({"Details":"denied","Entity":"Account","EntityPartnerId":3,)"
              R"("ErrorCode":"Management_AuthorizationError",)"
              R"("Operation":"ModifyById","PartnerId":4,"Result":"Restricted","Timestamp":1700000000,"UserId":5})");
    AuditActionInfo back;
    AuditActionInfoJson::Read(Parse(text), back);
    // Reading the written text back gives an equal record.
    EXPECT_EQ(back, action);

    // An empty object and null both leave every field as it was.
    for (const char* empty : {"{}", "null"}) {
        AuditActionInfo kept = action;
        AuditActionInfoJson::Read(Parse(empty), kept);
        EXPECT_EQ(kept, action) << empty;
    }
}

TEST(AuditFormsTest, NamesAndConversions) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        int32_t entity;
        int32_t errorCode;
        size_t assertions;
    };
    // Each case gives the text, the entity and error code it should read as, and the number of
    // assertions. "Count" reads as 162 without complaint. A lowercase or null entity asserts once
    // and keeps 0, and an unknown error code name asserts once and reads as -1.
    const Case cases[] = {
        {R"({"Entity":"Count","ErrorCode":"Undefined"})", 162, -1, 0},
        {R"({"Entity":"account"})", 0, 0, 1},
        {R"({"Entity":null})", 0, 0, 1},
        {R"({"ErrorCode":"success"})", 0, -1, 1},
    };
    for (const Case& c : cases) {
        AuditActionInfo action;
        EXPECT_EQ(
            testsupport::AssertionsOf(recorder, [&] { AuditActionInfoJson::Read(Parse(c.text), action); })
                .size(),
            c.assertions)
            << c.text;
        EXPECT_EQ(action.Entity, c.entity) << c.text;
        EXPECT_EQ(action.ErrorCode, c.errorCode) << c.text;
    }
    AuditActionInfo action;
    // A fractional number is truncated for an integer field.
    AuditActionInfoJson::Read(Parse(R"({"EntityPartnerId":7.9})"), action);
    EXPECT_EQ(action.EntityPartnerId, 7);

    AuditActionInfo unknown;
    // 124 has no name, so it is written as "Undefined" and one "false" assertion fires.
    unknown.ErrorCode = 124;
    EXPECT_EQ(testsupport::AssertionsOf(
                  recorder,
                  [&] {
                      EXPECT_NE(
                          Written(unknown, AuditActionInfoJson::Write).find(R"("ErrorCode":"Undefined")"),
                          std::string::npos);
                  }),
              std::vector<std::string>{"false"});
}

TEST(AuditFormsTest, FailuresNameTheirKeys) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    // An array fails on Timestamp, the first key read. The other cases are a negative time, a
    // numeric entity, a quoted number and 4294967296, one past the uint32 range.
    const Case cases[] = {
        {"[]", R"(JsonRpc: Key "Timestamp" was not parsed: json is not an object)"},
        {R"({"Timestamp":-1})", R"(JsonRpc: Key "Timestamp" was not parsed: )"},
        {R"({"Entity":5})", R"(JsonRpc: Key "Entity" was not parsed: )"},
        {R"({"UserId":"12"})", R"(JsonRpc: Key "UserId" was not parsed: )"},
        {R"({"PartnerId":4294967296})", R"(JsonRpc: Key "PartnerId" was not parsed: )"},
    };
    for (const Case& c : cases) {
        AuditActionInfo action;
        EXPECT_EQ(testsupport::ErrorText([&] {
                      AuditActionInfoJson::Read(Parse(c.text), action);
                  }).rfind(c.prefix, 0),
                  0u)
            << c.text;
    }
    // A time before 1970 has no unsigned form: refused, not sent as a huge count.
    AuditActionInfo early;
    early.Timestamp = UnixTime::FromSeconds(-1);
    // Writing also fails with a message in the JsonRpc form.
    EXPECT_EQ(testsupport::ErrorText([&] { Written(early, AuditActionInfoJson::Write); }).find("JsonRpc: "),
              0u);
}

TEST(AuditFormsTest, DetailedActionsAndTypeItems) {
    DetailedAuditActionInfo detailed;
    // Without the AuditActionInfo key, Info keeps its defaults.
    DetailedAuditActionInfoJson::Read(Parse(R"({"PartnerName":"p","ResultName":"Succeeded"})"), detailed);
    EXPECT_EQ(detailed.Info, AuditActionInfo());
    EXPECT_EQ(detailed.PartnerName, "p");
    EXPECT_EQ(detailed.ResultName, "Succeeded");
    DetailedAuditActionInfoJson::Read(Parse(R"({"AuditActionInfo":{"UserId":8},"UserName":"u"})"), detailed);
    EXPECT_EQ(detailed.Info.UserId, 8);
    // A nested failure chains the outer key ahead of the inner one.
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { DetailedAuditActionInfoJson::Read(Parse(R"({"AuditActionInfo":[]})"), detailed); }),
              R"(JsonRpc: Key "AuditActionInfo" was not parsed: JsonRpc: Key "Timestamp" was not parsed: )"
              R"(json is not an object)");

    AuditActionResultTypeInfo result;
    // The result type's Id is read as a name, "Restricted" giving 2, so a numeric Id fails.
    AuditActionResultTypeInfoJson::Read(Parse(R"({"Id":"Restricted","Name":"Restricted"})"), result);
    EXPECT_EQ(result.Id, 2);
    EXPECT_EQ(testsupport::ErrorText([&] {
                  AuditActionResultTypeInfoJson::Read(Parse(R"({"Id":2})"), result);
              }).rfind(R"(JsonRpc: Key "Id" was not parsed: )", 0),
              0u);
    std::vector<AuditActionEntityTypeInfo> entities;
    // Each list item is read into a default item, so the one with no Id gets 0.
    JsonSerialization::ReadListWith(Parse(R"([{"Id":2,"Name":"a"},{"Name":"b"}])"), entities,
                                    AuditActionEntityTypeInfoJson::Read);
    EXPECT_EQ(entities, (std::vector<AuditActionEntityTypeInfo>{{2, "a"}, {0, "b"}}));
    AuditActionOperationTypeInfo operation;
    // Unlike the result type, the operation type's Id is a plain number.
    AuditActionOperationTypeInfoJson::Read(Parse(R"({"Id":8,"Name":"Enumerate"})"), operation);
    EXPECT_EQ(operation.Id, 8);
}

TEST(ErrorCodeNamesTest, LookupsInBothDirections) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        int32_t code;
        const char* name;
    };
    // Names differing only in case belong to different codes, as the MySQL and VMware rows show.
    const Case cases[] = {
        {-1, "Undefined"},
        {0, "Success"},
        {105, "InvalidParameter"},
        {6500, "MySQL_ServerIsNotAvailable"},
        {6503, "MySql_Generic"},
        {8000, "Tessarine_HttpError"},
        {890, "VMWare_GenericError"},
        {891, "VMware_UnsupportedVersion"},
        {14407, "AuthGateway_FailedToAddSsoIntegration_Unexpected"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorCodeNames().ToString(c.code), c.name);
        EXPECT_EQ(ErrorCodeNames().FromString(c.name), c.code);
    }
    EXPECT_TRUE(recorder.Expressions().empty());
    // Lookup by name is exact and case sensitive. Each of these names reads as -1 with one
    // assertion, and "Count" has no row in this table.
    for (const char* unknown : {"success", "", "MySQL_Generic", "Count"}) {
        EXPECT_EQ(
            testsupport::AssertionsOf(recorder, [&] { EXPECT_EQ(ErrorCodeNames().FromString(unknown), -1); })
                .size(),
            1u)
            << unknown;
    }
    // An unnamed code is written as "Undefined" and asserts once.
    EXPECT_EQ(
        testsupport::AssertionsOf(recorder, [&] { EXPECT_EQ(ErrorCodeNames().ToString(124), "Undefined"); })
            .size(),
        1u);
}

// Every code that has a message text of its own, and every code the
// program's own exceptions carry, has a name.
TEST(ErrorCodeNamesTest, AgreesWithTheMessageTexts) {
    testsupport::AssertionRecorder recorder;
    // ErrorCodeText falls back to "Error #" plus the number when a code has no text of its own,
    // and such codes are skipped.
    for (int32_t code = -1; code <= 15000; ++code) {
        if (ErrorCodeText(code) == "Error #" + std::to_string(code)) continue;
        EXPECT_NE(ErrorCodeNames().ToString(code), "Undefined") << code;
    }
    // Codes carried by the program's own exceptions, named even where no text of their own exists.
    for (int32_t code : {101, 102, 105, 106, 119, 206, 221, 229, 232, 1200, 1704, 1800, 1802, 14000}) {
        EXPECT_NE(ErrorCodeNames().ToString(code), "Undefined") << code;
    }
    // Every code from 11000 to 11018 has a name.
    for (int32_t code = 11000; code <= 11018; ++code) EXPECT_NE(ErrorCodeNames().ToString(code), "Undefined") << code;
    EXPECT_TRUE(recorder.Expressions().empty());
}

}  // namespace

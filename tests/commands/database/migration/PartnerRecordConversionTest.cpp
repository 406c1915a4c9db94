/*
 * Tests ConvertPartnerRecord, which turns one source partner row, together with every row of the
 * same partner (the group), into a PartnerVersionRecordSql under a PartnerConversionContext.
 * ValidPartnerRow builds a row that converts cleanly, and each test changes a few of its fields.
 * Failures are checked through the text of SpecificException<101> that ConversionFailure returns.
 * Successes are checked on fields of the result or on its text form. The context's lists (removed
 * records, location overrides, migrated properties) start empty and are filled only where a test
 * needs them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "commands/database/migration/PartnerRecordConversion.h"

namespace {

// Record Id 10 is the id every failure message below names. Flags and PrivateFlags of -1 come out
// as absent values, so a test that does not touch them sees no flags.
PartnerRecordCodeBase ValidPartnerRow(int32_t id = 10, int32_t actual = 1, int64_t timestamp = 1000) {
    PartnerRecordCodeBase row;
    row.Id = id;
    row.Actual = actual;
    row.Timestamp = timestamp;
    row.PartnerId = 3;
    row.Level = 2;
    row.Name = "Acme";
    row.ServiceType = 1;
    row.State = 1;
    row.LocationId = 1;
    row.Flags = -1;
    row.PrivateFlags = -1;
    // Comes through unchanged: an empty-memo conversion expects CreationTime 500.
    row.CreationTime = UnixTime::FromSeconds(500);
    return row;
}

// Returns the message of a SpecificException<101>, or an empty string when conversion succeeds.
// Any other exception type is not caught here and escapes to the test, so a check that throws a
// different code cannot be tested through this helper.
std::string ConversionFailure(const PartnerConversionContext& context, const PartnerRecordCodeBase& row,
                              const std::vector<PartnerRecordCodeBase>& group) {
    try {
        ConvertPartnerRecord(context, row, group);
    } catch (const SpecificException<101>& error) {
        return error.what();
    }
    return "";
}

// Each case breaks one field of an otherwise valid row, and the message must name the bad value
// and the record. The record-id check names PartnerId 3 instead, since the record Id is the value
// being rejected.
TEST(PartnerRecordConversionTest, EveryCheckNamesTheRecord) {
    struct Case {
        const char* what;
        std::function<void(PartnerRecordCodeBase&)> change;
        const char* message;
    };
    // Lengths here sit one past what BoundariesThatPass accepts: name 101 against 100, token 37
    // against 36, extCode 256 against 255, takeover 37 against 36. A memo must be a JSON object
    // whose members are text, so "[1]" and {"mail":5} fail. Actual 0 alone in its group fails
    // because a past row may not end the group.
    const Case cases[] = {
        {"record id", [](auto& r) { r.Id = 0; }, "Invalid record Id: 0 (PartnerId: 3)"},
        {"partner id", [](auto& r) { r.PartnerId = -1; }, "Invalid partner Id: -1 (record Id: 10)"},
        {"empty name", [](auto& r) { r.Name.clear(); }, "Empty partner Name (record Id: 10)"},
        {"long name", [](auto& r) { r.Name = std::string(101, 'n'); }, "Too long Name. Size: 101 (record Id: 10)"},
        {"level 0", [](auto& r) { r.Level = 0; }, "Invalid PartnerLevel: 0 (record Id: 10)"},
        {"level 8", [](auto& r) { r.Level = 8; }, "Invalid PartnerLevel: 8 (record Id: 10)"},
        {"child types", [](auto& r) { r.ChildServiceTypes = -2; }, "Invalid ChildServiceTypes: -2 (record Id: 10)"},
        {"service type", [](auto& r) { r.ServiceType = 4; }, "Invalid ServiceTypes: 4 (record Id: 10)"},
        {"state", [](auto& r) { r.State = 0; }, "Invalid State: 0 (record Id: 10)"},
        {"location", [](auto& r) { r.LocationId = 0; }, "Invalid LocationId: 0 (record Id: 10)"},
        {"token", [](auto& r) { r.Uid = std::string(37, 't'); }, "Too long Token. Size: 37 (record Id: 10)"},
        {"memo", [](auto& r) { r.Memo = "{broken"; }, "Invalid Memo: {broken (record Id: 10)"},
        {"memo array", [](auto& r) { r.Memo = "[1]"; }, "Invalid Memo: [1] (record Id: 10)"},
        {"ext code", [](auto& r) { r.Memo = "{\"extCode\":\"" + std::string(256, 'x') + "\"}"; },
         "Too long extCode size: 256 (record Id: 10)"},
        {"mail", [](auto& r) { r.Memo = "{\"mail\":\"" + std::string(256, 'm') + "\"}"; },
         "Too long MailFrom. Size: 256 (record Id: 10)"},
        {"takeover", [](auto& r) { r.Memo = "{\"takeoverGuid\":\"" + std::string(37, 'g') + "\"}"; },
         "Too long TakeoverToken. Size: 37 (record Id: 10)"},
        {"memo member kind", [](auto& r) { r.Memo = "{\"mail\":5}"; },
         "Memo member \"mail\" is not a text (record Id: 10)"},
        {"past and final", [](auto& r) { r.Actual = 0; }, "'Past' state (0) must not be the final state! (record Id: 10)"},
        {"actuality", [](auto& r) { r.Actual = 3; }, "Invalid Actuality: 3 (record Id: 10)"},
    };
    for (const Case& c : cases) {
        PartnerRecordCodeBase row = ValidPartnerRow();
        c.change(row);
        // The group is just {row}, so the row under test is also the last of its partner's rows.
        // That is what lets Actual 1 pass.
        EXPECT_EQ(ConversionFailure({}, row, {row}), c.message) << c.what;
    }
    // The first failing check wins.
    PartnerRecordCodeBase twice = ValidPartnerRow();
    // Level and State are both invalid, yet only the Level message is expected, so the level check
    // runs before the state check.
    twice.Level = 0;
    twice.State = 0;
    EXPECT_EQ(ConversionFailure({}, twice, {twice}), "Invalid PartnerLevel: 0 (record Id: 10)");
    // A memo holding properties that are no pairs fails like the others.
    PartnerRecordCodeBase pairs = ValidPartnerRow();
    pairs.Memo = "{\"partnerProperties\":[[\"a\"]]}";
    // A malformed partnerProperties entry raises SpecificException<105>, not 101.
    // ConversionFailure would not catch that, so the call is checked directly.
    EXPECT_THROW(ConvertPartnerRecord({}, pairs, {pairs}), SpecificException<105>);
}

// Every value is at the largest size or number accepted (name 100, token 36, level 7, state 7,
// extCode 255, takeover 36), and the result keeps the strings whole.
TEST(PartnerRecordConversionTest, BoundariesThatPass) {
    PartnerRecordCodeBase row = ValidPartnerRow();
    row.Name = std::string(100, 'n');
    row.Uid = std::string(36, 'u');
    row.Level = 7;
    row.State = 7;
    row.Memo = "{\"extCode\":\"" + std::string(255, 'x') + "\",\"takeoverGuid\":\"" + std::string(36, 'g') + "\"}";
    const PartnerVersionRecordSql version = ConvertPartnerRecord({}, row, {row});
    EXPECT_EQ(version.Name.size(), 100u);
    EXPECT_EQ(version.ExternalCode.Value().size(), 255u);
    EXPECT_EQ(version.TakeoverToken.Value().size(), 36u);
}

// A row's ActiveSince is its own Timestamp, and its ActiveUntil is the next row's Timestamp in the
// group, or 2147483647 for the last row. With group {past@1000, actual@2000}, the first version is
// active 1000..2000 and the second 2000..2147483647. Reversing the group puts the Actual row
// first, which is rejected because it must be final.
TEST(PartnerRecordConversionTest, ValidityFollowsThePartnersRows) {
    const PartnerRecordCodeBase past = ValidPartnerRow(10, 0, 1000);
    const PartnerRecordCodeBase actual = ValidPartnerRow(11, 1, 2000);
    const std::vector<PartnerRecordCodeBase> group = {past, actual};
    const PartnerVersionRecordSql first = ConvertPartnerRecord({}, past, group);
    EXPECT_EQ(first.ActiveSince, 1000);
    EXPECT_EQ(first.ActiveUntil, 2000);
    EXPECT_EQ(first.RemovalTime, 0);
    const PartnerVersionRecordSql second = ConvertPartnerRecord({}, actual, group);
    EXPECT_EQ(second.ActiveSince, 2000);
    EXPECT_EQ(second.ActiveUntil, 2147483647);
    EXPECT_EQ(ConversionFailure({}, actual, {actual, past}),
              "'Actual' state (1) must be the final state! (record Id: 11)");

    // A Removed row (Actual 2) with Timestamp 0 is expected to give ActiveSince 0 and RemovalTime
    // 1. Like Actual, Removed must close its group.
    const PartnerRecordCodeBase removed = ValidPartnerRow(12, 2, 0);
    const PartnerVersionRecordSql gone = ConvertPartnerRecord({}, removed, {removed});
    EXPECT_EQ(gone.ActiveSince, 0);
    EXPECT_EQ(gone.ActiveUntil, 2147483647);
    EXPECT_EQ(gone.RemovalTime, 1);
    EXPECT_EQ(ConversionFailure({}, removed, {removed, actual}),
              "'Removed' state (2) must be the final state! (record Id: 12)");

    // recordsToMigrateAsRemoved holds record Ids that are converted as Removed whatever their
    // Actual value. Record 10 therefore fails, because it is followed by 11. Record 11 ends the
    // group and gets RemovalTime 2000, its own Timestamp.
    PartnerConversionContext context;
    context.recordsToMigrateAsRemoved = {10, 11};
    EXPECT_EQ(ConversionFailure(context, past, group),
              "'Removed' state (2) must be the final state! (record Id: 10)");
    const PartnerVersionRecordSql forced = ConvertPartnerRecord(context, actual, group);
    EXPECT_EQ(forced.RemovalTime, 2000);
}

TEST(PartnerRecordConversionTest, ValuesAreNarrowedToWhatTheTargetStores) {
    struct Case {
        std::function<void(PartnerRecordCodeBase&)> change;
        std::function<void(const PartnerVersionRecordSql&)> check;
    };
    // The table pins how source values are narrowed. ServiceType 2 becomes 1 while 3 stays 3.
    // ChildServiceTypes 6 and 20 both become 2 while 9 stays. Flags 255 keeps 31. A negative trial
    // expiry becomes 0. MailingOption 7 and ModUserId 0 become absent, as does a negative
    // ParentId. Memo origin "ExternalWeb" becomes Origin 2. Country lands in the company post
    // address.
    const Case cases[] = {
        {[](auto& r) { r.ServiceType = 2; }, [](const auto& v) { EXPECT_EQ(v.ServiceTypes, 1); }},
        {[](auto& r) { r.ServiceType = 3; }, [](const auto& v) { EXPECT_EQ(v.ServiceTypes, 3); }},
        {[](auto& r) { r.ChildServiceTypes = 6; }, [](const auto& v) { EXPECT_EQ(v.ChildServiceTypes, 2u); }},
        {[](auto& r) { r.ChildServiceTypes = 20; }, [](const auto& v) { EXPECT_EQ(v.ChildServiceTypes, 2u); }},
        {[](auto& r) { r.ChildServiceTypes = 9; }, [](const auto& v) { EXPECT_EQ(v.ChildServiceTypes, 9u); }},
        {[](auto& r) { r.Flags = -1; }, [](const auto& v) { EXPECT_FALSE(v.Flags.IsPresent()); }},
        {[](auto& r) { r.Flags = 255; }, [](const auto& v) { EXPECT_EQ(v.Flags.Value(), 31u); }},
        {[](auto& r) { r.PrivateFlags = 0; }, [](const auto& v) { EXPECT_EQ(v.PrivateFlags.Value(), 0u); }},
        {[](auto& r) { r.TrialExpirationTime = -5; },
         [](const auto& v) { EXPECT_EQ(v.TrialExpirationTime.Value(), 0); }},
        {[](auto& r) { r.MailingOption = 7; }, [](const auto& v) { EXPECT_FALSE(v.MailingOption.IsPresent()); }},
        {[](auto& r) { r.MailingOption = 3; }, [](const auto& v) { EXPECT_EQ(v.MailingOption.Value(), 3); }},
        {[](auto& r) { r.ModUserId = 0; }, [](const auto& v) { EXPECT_FALSE(v.ModifierUserId.IsPresent()); }},
        {[](auto& r) { r.ParentId = -4; }, [](const auto& v) { EXPECT_FALSE(v.ParentId.IsPresent()); }},
        {[](auto& r) { r.RegionId = 4; }, [](const auto& v) { EXPECT_EQ(v.RegionId.Value(), 4); }},
        {[](auto& r) { r.Memo = "{\"registrationOrigin\":\"ExternalWeb\"}"; },
         [](const auto& v) { EXPECT_EQ(v.Origin, 2); }},
        {[](auto& r) { r.Memo = "{\"featrest\":\"HistoryLimit=5\\n\"}"; },
         [](const auto& v) { EXPECT_TRUE(v.FeaturesRestrictions.IsPresent()); }},
        {[](auto& r) { r.Country = "NL"; },
         [](const auto& v) { EXPECT_EQ(v.Company.Value().PostAddress.Country.Value(), "NL"); }},
        {[](auto& r) { r.Memo = "{\"city\":\"Delft\",\"vat\":\"V1\"}"; },
         [](const auto& v) {
             // City and vat from the memo build a Company. Members the memo lacks, such as the
             // phone number, stay absent.
             EXPECT_EQ(v.Company.Value().PostAddress.City.Value(), "Delft");
             EXPECT_EQ(v.Company.Value().VatNumber.Value(), "V1");
             EXPECT_FALSE(v.Company.Value().PhoneNumber.IsPresent());
         }},
        {[](auto& r) { r.AdvCode = "A1"; },
         [](const auto& v) { EXPECT_EQ(v.ExternalProperties.Value().AdvCode.Value(), "A1"); }},
    };
    for (const Case& c : cases) {
        PartnerRecordCodeBase row = ValidPartnerRow();
        c.change(row);
        // Each case converts its row alone in a one-row group.
        c.check(ConvertPartnerRecord({}, row, {row}));
    }
    PartnerConversionContext moved;
    // The override key 10 matches the record Id, not the PartnerId (3), so overrides are looked up
    // by record.
    moved.locationOverrides = {{10, 9}};
    EXPECT_EQ(ConvertPartnerRecord(moved, ValidPartnerRow(), {ValidPartnerRow()}).LocationId, 9);
}

// A row with no memo leaves every memo-fed value absent and Origin 0. TrialRegistrationTime is
// still present and CreationTime is copied, so those two do not depend on the memo.
TEST(PartnerRecordConversionTest, AnEmptyMemoSetsNothing) {
    const PartnerRecordCodeBase row = ValidPartnerRow();
    const PartnerVersionRecordSql version = ConvertPartnerRecord({}, row, {row});
    EXPECT_FALSE(version.ExternalCode.IsPresent());
    EXPECT_FALSE(version.MailFrom.IsPresent());
    EXPECT_EQ(version.Origin, 0);
    EXPECT_FALSE(version.Company.IsPresent());
    EXPECT_FALSE(version.FeaturesRestrictions.IsPresent());
    EXPECT_FALSE(version.ExternalProperties.IsPresent());
    EXPECT_TRUE(version.TrialRegistrationTime.IsPresent());
    EXPECT_EQ(version.CreationTime, 500);
}

TEST(PartnerRecordConversionTest, PropertyKeysBecomeTheMigratedNames) {
    PartnerRecordCodeBase row = ValidPartnerRow();
    // k1 appears twice and only its first value, "a", survives under the migrated name. k2 is
    // renamed to "k3" and displaces the row's own k3 entry "d".
    row.Memo = "{\"partnerProperties\":[[\"k1\",\"a\"],[\"k1\",\"b\"],[\"k2\",\"c\"],[\"k3\",\"d\"]]}";
    PartnerConversionContext context;
    PartnerPropertyInfo color;
    color.Name = "Color";
    color.Key = "k1";
    PartnerPropertyInfo size;
    size.Name = "k3";  // a name that is another entry's key: the later value wins
    size.Key = "k2";
    // Each PartnerPropertyInfo maps a stored Key to the Name used in the result. Keys not listed
    // keep their own name.
    context.migratedProperties = {color, size};
    const PartnerVersionRecordSql version = ConvertPartnerRecord(context, row, {row});
    EXPECT_EQ(version.ExternalProperties.Value().Properties.Value(), (PropertyMap{{"Color", "a"}, {"k3", "c"}}));
}

// Masking keeps the length: the 11-character "secret-guid" prints as 11 asterisks, and the
// 8-character "NL01BANK" as 8.
TEST(PartnerRecordConversionTest, TextFormsHideTheSecrets) {
    PartnerRecordCodeBase row = ValidPartnerRow();
    row.Flags = 5;
    row.ChildServiceTypes = 1;
    row.Uid = "tok";
    row.Memo = "{\"takeoverGuid\":\"secret-guid\",\"bankAcc\":\"NL01BANK\",\"city\":\"Delft\","
               "\"partnerProperties\":[[\"p\",\"v\"]],\"featrest\":\"HistoryLimit=5\\n\"}";
    std::ostringstream text;
    text << ConvertPartnerRecord({}, row, {row});
    const std::string printed = text.str();
    EXPECT_EQ(printed.find("secret-guid"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("NL01BANK"), std::string::npos) << printed;
    EXPECT_NE(printed.find("TakeoverToken: ***********, "), std::string::npos) << printed;
    EXPECT_NE(printed.find("bankAccountNumber=\"********\" "), std::string::npos) << printed;
    // Flag sets print as fixed-width binary: ChildServiceTypes 1 as "0001", Flags 5 as "00101". An
    // absent PrivateFlags prints "Undefined".
    EXPECT_NE(printed.find("ChildServiceTypes: 0001, "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Flags: 00101, PrivateFlags: Undefined, "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Company: { postAddress={ city=\"Delft\" } bankAccountNumber"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Properties: PropertyMap(p: v))"), std::string::npos) << printed;
    EXPECT_NE(printed.find("FeaturesRestrictions: HistoryLimit:5, )"), std::string::npos) << printed;

    std::ostringstream source;
    // A source row prints only its key fields. ParentId shows 0 because ValidPartnerRow never sets
    // it.
    source << ValidPartnerRow();
    EXPECT_EQ(source.str(),
              "PartnerRecordCodeBase(Id: 10, Actual: 1, Timestamp: 1000, PartnerId: 3, ParentId: 0, Level: 2, "
              "Name: Acme)");
    PartnerPropertyInfo property;
    property.Name = "Color";
    std::ostringstream definition;
    definition << property;
    // Unset optional members print "Undefined".
    EXPECT_EQ(definition.str(), "PartnerPropertyInfo(Id: Undefined, Name: Color, Key: Undefined)");
}

}  // namespace

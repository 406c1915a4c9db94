/*
 * Builds the table of operation rows for the service calls the group tables leave out. Each row
 * holds a method name, a reply text, a lambda that calls that method on `s` and checks what comes
 * back, and the params text the call must send. OtherOperationUploadParams builds the large
 * statistics-upload request as a Json::Value. OtherOperationRows then attaches that request's text
 * to the UpdateStatistics row, whose params are just "RECORD". Both functions are inline, so the
 * header can be included by more than one test unit.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "service/serialization/StatisticsJson.h"
#include "tests/service/json/OperationRow.h"

// What the statistics upload below must send: the empty backup map as null,
// the restore map as [name, values] pairs in ascending data-source order.
inline std::string OtherOperationUploadParams() {
    // The values object comes from the same StatisticsValuesJson::Write the client uses, so the
    // expected form follows any change to that writer instead of copying its fields by hand.
    Json::Value values;
    StatisticsValuesJson::Write(StatisticsValues(), values);
    Json::Value entry;
    // A default entry writes only PartnerId and Timestamp, both 0; the same object is reused for
    // all three entries below.
    entry["PartnerId"] = 0;
    entry["Timestamp"] = 0;
    Json::Value params;
    params["token"] = "t";
    params["installationId"] = "i";
    params["commonStatisticsEntry"] = entry;
    // Flags is added after the copy into commonStatisticsEntry, so only the common entry carries a
    // null Flags. The backup and restore entries copied from `entry` have no Flags key, because
    // Json::Value assignment copies the value.
    params["commonStatisticsEntry"]["Flags"] = Json::Value();
    params["commonStatistics"] = values;
    params["backupPluginStatisticsEntry"] = entry;
    // The backup map is empty in the call, and an empty map goes out as null, not as an empty
    // array or object.
    params["backupPluginStatisticsMap"] = Json::Value();
    params["restorePluginStatisticsEntry"] = entry;
    // Indexing a missing key with operator[] creates a null member, and append turns it into an
    // array, so no explicit arrayValue is needed here.
    Json::Value& restored = params["restorePluginStatisticsMap"];
    // The call below fills the map with data sources 4 and 1. Ascending order puts 1 first, so the
    // pairs must appear in this name order; swapping the names would make the row fail.
    for (const char* name : {"FileSystem", "VssExchange"}) {
        Json::Value pair(Json::arrayValue);
        pair.append(name);
        pair.append(values);
        restored.append(pair);
    }
    // The finished params are turned into the text the row's record holds.
    return OperationRowText(params);
}

// The operations the group tables leave out: changes whose forms those
// tables check elsewhere, flags, server information and statistics upload.
inline std::vector<OperationRow> OtherOperationRows() {
    // Expected params texts list their keys alphabetically, for example "createDefaultAccount"
    // before "partnerInfo". A default-constructed info object shows up either as null, as with
    // ContactNoteInfo, or as an object whose unset strings are null, as with UserInfo.
    std::vector<OperationRow> rows = {
        {"AddContactNote", R"({"result":8})", [](auto& s) { EXPECT_EQ(s.AddContactNote(ContactNoteInfo()), 8); },
         R"({"contactNoteInfo":null})"},
        {"ModifyContactNote", "{}", [](auto& s) { s.ModifyContactNote(ContactNoteInfo()); },
         R"({"contactNoteInfo":null})"},
        {"ModifyContactPerson", "{}", [](auto& s) { s.ModifyContactPerson(ContactPersonInfo()); },
         R"({"contactPersonInfo":null})"},
        {"AddPartner", R"({"result":21})", [](auto& s) { EXPECT_EQ(s.AddPartner(PartnerInfo(), true), 21); },
         R"({"createDefaultAccount":true,"partnerInfo":{"Company":{"PostAddress":null},)"
         R"("ExternalPartnerProperties":null,"Name":null}})"},
        {"ModifyPartner", "{}", [](auto& s) { s.ModifyPartner(PartnerInfo(), false); },
         R"({"forceRemoveCustomColumnValuesInOldScope":false,"partnerInfo":{"Company":{"PostAddress":null},)"
         R"("ExternalPartnerProperties":null,"Name":null}})"},
        {"AddUser", R"({"result":6})", [](auto& s) { EXPECT_EQ(s.AddUser(UserInfo()), 6); },
         R"({"userInfo":{"Name":null,"Password":null}})"},
        {"ModifyUser", "{}", [](auto& s) { s.ModifyUser(UserInfo()); },
         R"({"userInfo":{"Name":null,"Password":null}})"},
        {"ModifyAccountGroup", "{}", [](auto& s) { s.ModifyAccountGroup(AccountGroupInfo()); },
         R"({"accountGroup":{"Name":null}})"},
        {"EnumerateAdvancedPartnerPropertiesInfosByPartnerIds", R"({"result":[{"Id":3}]})",
         [](auto& s) {
             // The ids are passed as {4, 3} but expected as [3,4], so the id set is sent in
             // ascending order.
             EXPECT_EQ(DrainOperationRows(*s.EnumerateAdvancedPartnerPropertiesInfosByPartnerIds({4, 3})).size(), 1u);
         },
         R"({"partnerIds":[3,4]})"},
        {"EnumerateEndCustomerPrices", R"({"result":[{},{}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumerateEndCustomerPrices(3)).size(), 2u); },
         R"({"partnerId":3})"},
        {"SetEndCustomerPrice", "{}", [](auto& s) { s.SetEndCustomerPrice(3, EndCustomerPriceInfo()); },
         R"({"endCustomerPrice":{"CustomerSize":"Undefined","HighThresholdInGb":0,"LowThresholdInGb":0,)"
         R"("PricePerGb":0.0},"partnerId":3})"},
        {"EnumerateInheritedExternalPartnerProperties", R"({"result":[]})",
         [](auto& s) { EXPECT_TRUE(DrainOperationRows(*s.EnumerateInheritedExternalPartnerProperties(3)).empty()); },
         R"({"partnerId":3})"},
        {"EnumeratePartnerUrls", R"({"result":[{}]})",
         [](auto& s) { EXPECT_EQ(DrainOperationRows(*s.EnumeratePartnerUrls(3)).size(), 1u); }, R"({"partnerId":3})"},
        {"GetAdvancedPartnerProperties", "{}",
         [](auto& s) { EXPECT_EQ(s.GetAdvancedPartnerProperties(3), AdvancedPartnerPropertiesInfo()); },
         R"({"partnerId":3})"},
        {"SetAdvancedPartnerProperties", "{}",
         [](auto& s) { s.SetAdvancedPartnerProperties(3, AdvancedPartnerPropertiesInfo()); },
         R"({"advancedPartnerPropertiesInfo":null,"partnerId":3})"},
        {"GetPartnerUsersLoginTimes", "{}",
         [](auto& s) { EXPECT_EQ(s.GetPartnerUsersLoginTimes(3), PartnerUsersLoginInfo()); }, R"({"partnerId":3})"},
        {"IsAutoDeploymentAllowedForPartner", R"({"result":true})",
         [](auto& s) { EXPECT_TRUE(s.IsAutoDeploymentAllowedForPartner(3)); }, R"({"partnerId":3})"},
        {"IsSimsPluginEnabledForAnyChild", "{}",
         [](auto& s) { EXPECT_FALSE(s.IsSimsPluginEnabledForAnyChild(3)); }, R"({"partnerId":3})"},
        {"SetPartnerBranding", "{}", [](auto& s) { s.SetPartnerBranding(3, ArchiveInfo()); },
         R"({"brandingArchive":{"Content":"","Type":"Undefined"},"partnerId":3})"},
        {"SetPartnerWebBranding", "{}", [](auto& s) { s.SetPartnerWebBranding(3, ArchiveInfo()); },
         R"({"partnerId":3,"webBrandingArchive":{"Content":"","Type":"Undefined"}})"},
        {"AddStatisticsHistoryAggregate", "{}",
         [](auto& s) { s.AddStatisticsHistoryAggregate(StatisticsAggregateDescriptor()); },
         R"({"aggregate":{"Category":"","Entity":"Account","Expression":"","Filter":"","Id":0,"Name":"","Timestamp":0,)"
         R"("Unit":""}})"},
        {"EnumeratePartnerRangeAggregatedStatisticsHistory", R"({"result":[]})",
         [](auto& s) {
             // A default query writes null for its empty Aggregates and Partners lists and 0 for
             // both times.
             EXPECT_TRUE(DrainOperationRows(*s.EnumeratePartnerRangeAggregatedStatisticsHistory(
                                                PartnerRangeAggregatedStatisticsHistoryQuery()))
                             .empty());
         },
         R"({"query":{"Aggregates":null,"From":0,"Partners":null,"To":0}})"},
        {"GetCommonStatisticsByToken", R"({"result":true,"commonStatisticsEntry":{}})",
         [](auto& s) {
             // The third argument is nullptr, so this row checks only the boolean result and the
             // token param.
             CommonStatisticsEntry entry;
             EXPECT_TRUE(s.GetCommonStatisticsByToken("t", entry, nullptr));
         },
         R"({"token":"t"})"},
        {"UpdateStatistics", "{}",
         [](auto& s) {
             // Data sources go out in ascending order, each as [name, values].
             const PluginStatisticsMap restored{{DataSource::Enum(4), StatisticsValues()},
                                                {DataSource::Enum(1), StatisticsValues()}};
             // Only the restored map is non-empty; its entries are given in the order 4, 1 to show
             // that the order of the map, not the order written here, decides the output.
             s.UpdateStatistics("t", "i", CommonStatisticsEntry(), StatisticsValues(), PluginStatisticsEntry(),
                                PluginStatisticsMap(), PluginStatisticsEntry(), restored);
         },
         "RECORD"},
        {"GetServerInfo", R"({"result":{"Version":"25.1.0"}})",
         [](auto& s) { EXPECT_EQ(s.GetServerInfo(), "25.1.0"); }, "null"},
        {"GetAccountCustomColumnValues", R"({"result":[[15,"North"],[12,"Gold"]]})",
         [](auto& s) {
             // The reply lists column 15 before 12, yet it compares equal to a value written with
             // 12 first, so the result does not depend on reply order.
             EXPECT_EQ(s.GetAccountCustomColumnValues(7), (CustomColumnValues{{12, "Gold"}, {15, "North"}}));
         },
         R"({"accountId":7})"},
    };
    // The upload request is too large for a literal, so the UpdateStatistics row gets it here by
    // method name. Its params are "RECORD", which stands for this record as a whole.
    for (OperationRow& row : rows) {
        if (std::string(row.method) == "UpdateStatistics") row.record = OtherOperationUploadParams();
    }
    return rows;
}

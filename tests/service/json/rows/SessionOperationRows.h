/*
 * Groups the JSON operation rows for the service into tables by area: accounts, products,
 * contacts, partners, partner statistics, partner settings, statistics and users. Each table is a
 * vector of rows built from local fixtures. Each row pairs a reply text with a lambda that calls
 * the method on `s` and checks how the reply was read, plus the params text the call must send.
 * The product and statistics tables write a fixture with the real JSON writer and store that text
 * in every row's record, which "RECORD" in their params stands for. CountOperationItems lets the
 * lambdas check how many items an enumeration returned.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "service/serialization/ProductJson.h"
#include "service/serialization/StatisticsJson.h"
#include "tests/service/json/OperationRow.h"

// Counts items by calling Next until it returns false; the iterator is consumed, so it can be
// counted only once. One default-constructed `item` is reused as the target of every Next call.
template <typename T>
size_t CountOperationItems(IForwardIterator<T>& items) {
    size_t count = 0;
    for (T item; items.Next(item);) ++count;
    return count;
}

// Accounts: changes, look-ups, links and lists.
inline std::vector<OperationRow> AccountOperationRows() {
    // Id 5 is the only field set, so the expected accountInfo forms show "Id":5 with null for
    // every unset string. The lambdas capture the fixtures by copy through [=].
    AccountInfo account;
    account.Id = 5;
    ShortLinkInfo link;
    link.Pin = 1234;
    FeatureMap features;
    // The GetAutoDeployCommandLine pair shows that an absent OptionalNonEmptyString drops the
    // "profileName" key, while "p" sends it. The second pair's empty reply returns "".
    // RemoveAccount and similar calls send just their id.
    std::vector<OperationRow> cases = {
        {"AddAccount", R"({"result":{"Id":9,"Name":"a"}})",
         [=](auto& s) { EXPECT_EQ(s.AddAccount(account, nullptr, nullptr).Id, 9); },
         R"({"accountInfo":{"Id":5,"Name":null,"NameAlias":null,"Password":null,"Token":null},"downloadLinkInfo":null,"homeNodeInfo":null})"},
        {"GetAutoDeployCommandLine", R"({"result":"run me"})",
         [](auto& s) { EXPECT_EQ(s.GetAutoDeployCommandLine(3, OptionalNonEmptyString()), "run me"); },
         R"({"partnerId":3})"},
        {"GetAutoDeployCommandLine", "{}",
         [](auto& s) { EXPECT_EQ(s.GetAutoDeployCommandLine(3, OptionalNonEmptyString("p")), ""); },
         R"({"partnerId":3,"profileName":"p"})"},
        {"ModifyAccount", "{}", [=](auto& s) { s.ModifyAccount(account, true); },
         R"({"accountInfo":{"Id":5,"Name":null,"NameAlias":null,"Password":null,"Token":null},"forceRemoveCustomColumnValuesInOldScope":true})"},
        {"ModifyAccountsBatch", R"({"result":{"SucceedAccounts":[3],"FailedAccounts":[7,5]}})",
         [=](auto& s) {
             // The ids go out sorted, [3,5,7]. The reply's FailedAccounts [7,5] is read into a
             // set, which compares equal to {5, 7}.
             const ModifyAccountsBatchResult batch = s.ModifyAccountsBatch({7, 3, 5}, account);
             EXPECT_EQ(batch.FailedAccounts, (std::set<int32_t>{5, 7}));
         },
         R"({"accountIds":[3,5,7],"accountInfo":{"Id":5,"Name":null,"NameAlias":null,"Password":null,"Token":null}})"},
        {"ModifyAccountsBatch", "{}", [=](auto& s) { s.ModifyAccountsBatch({}, account); },
         R"({"accountIds":null,"accountInfo":{"Id":5,"Name":null,"NameAlias":null,"Password":null,"Token":null}})"},
        {"RemoveAccount", "{}", [](auto& s) { s.RemoveAccount(4); }, R"({"accountId":4})"},
        {"ReturnAccountToHomeLocation", R"({"result":12})",
         [](auto& s) { EXPECT_EQ(s.ReturnAccountToHomeLocation(4), 12); }, R"({"accountId":4})"},
        {"GetAccountInfo", R"({"result":{"Id":2},"homeNodeInfo":{"Id":8}})",
         [](auto& s) {
             // Passing a StorageNodeInfo pointer lets the call fill it from the reply's
             // homeNodeInfo. GetAccountInfoById passes nullptr instead, and the homeNodeInfo in
             // its reply is then not read into anything.
             StorageNodeInfo home;
             EXPECT_EQ(s.GetAccountInfo("n", "p", &home).Id.Value(), 2);
             EXPECT_EQ(home.Id.Value(), 8);
         },
         R"({"name":"n","password":"p"})"},
        {"GetAccountInfoById", R"({"result":{"Id":2},"homeNodeInfo":{"Id":8}})",
         [](auto& s) { EXPECT_EQ(s.GetAccountInfoById(2, nullptr).Id.Value(), 2); }, R"({"accountId":2})"},
        {"GetAccountInfoByIdWithRemoved", R"({"result":{"Id":2}})",
         [](auto& s) { EXPECT_EQ(s.GetAccountInfoByIdWithRemoved(2).Id.Value(), 2); }, R"({"accountId":2})"},
        {"GetAccountInfoByToken", R"({"result":{"Id":2},"accountStorageInfo":{"HomeStorageNodeId":6}})",
         [](auto& s) {
             // The storage info comes from the reply's accountStorageInfo member, not from
             // "result".
             AccountStorageInfo storage;
             s.GetAccountInfoByToken("t", storage);
             EXPECT_EQ(storage.HomeStorageNodeId.Value(), 6);
         },
         R"({"token":"t"})"},
        {"GetAccountId", R"({"result":77})", [](auto& s) { EXPECT_EQ(s.GetAccountId("n", "p"), 77); },
         R"({"accountName":"n","accountPassword":"p"})"},
        {"GetAccountFeatures", R"({"features":null})",
         [](auto& s) {
             // The map starts with a stale entry; a null "features" reply must clear it, not leave
             // it as it was.
             FeatureMap held{{ProductFeature::Enum(1), "stale"}};
             s.GetAccountFeatures(4, held);
             EXPECT_TRUE(held.empty());
         },
         R"({"accountId":4})"},
        {"SetAccountFeatures", "{}", [=](auto& s) { s.SetAccountFeatures(4, features); },
         R"({"accountId":4,"features":null})"},
        {"GetClientSoftwareShortLink", R"({"result":"https://l"})",
         [](auto& s) { EXPECT_EQ(s.GetClientSoftwareShortLink("w", 12), "https://l"); },
         R"({"verb":"w","verbPin":12})"},
        {"GetDownloadLinkVerb", R"({"verb":"word"})",
         [=](auto& s) {
             // pin starts at 99. The reply has a verb but no pin, so the pin must come back absent
             // rather than keep 99.
             OptionalValue<std::string> verb;
             OptionalValue<int32_t> pin = 99;
             s.GetDownloadLinkVerb(4, link, verb, pin);
             EXPECT_EQ(verb.Value(), "word");
             EXPECT_FALSE(pin.IsPresent());
         },
         R"({"accountId":4,"downloadLinkInfo":{"Pin":1234}})"},
        {"GetRemoteClientConnectionLocator", R"({"result":"loc"})",
         [](auto& s) { EXPECT_EQ(s.GetRemoteClientConnectionLocator(4), "loc"); }, R"({"accountId":4})"},
        {"EnumerateAccounts", R"({"result":[{"Id":1},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateAccounts(3)), 2u); }, R"({"partnerId":3})"},
        {"GenerateReinstallationPassphrase", R"({"result":"phrase"})",
         [](auto& s) { EXPECT_EQ(s.GenerateReinstallationPassphrase(4), "phrase"); }, R"({"accountId":4})"},
    };
    return cases;
}

// Products and features; "RECORD" stands for the product's form.
inline std::vector<OperationRow> ProductOperationRows() {
    // Id and PartnerId are set so that later rows can tell whether a lookup replaced the product
    // or left it alone.
    ProductInfo product;
    product.Id = 4;
    product.PartnerId = 2;
    Json::Value form;
    ProductInfoJson::Write(product, form);
    // RemoveProduct ignores whatever its reply holds. GetProductInfoWithExtraFeatures with an
    // empty reply gives a product whose Id is not present.
    std::vector<OperationRow> cases = {
        {"AddProduct", R"({"result":31})", [=](auto& s) { EXPECT_EQ(s.AddProduct(product), 31); },
         R"({"productInfo":RECORD})"},
        {"ModifyProduct", "{}", [=](auto& s) { s.ModifyProduct(product); }, R"({"productInfo":RECORD})"},
        {"GetProductInfo", R"({"result":{"Id":12}})",
         [](auto& s) { EXPECT_EQ(s.GetProductInfo(12, true).Id.Value(), 12); },
         R"({"productId":12,"returnModifiedFeaturesOnly":true})"},
        {"GetProductInfoWithExtraFeatures", "{}",
         [](auto& s) { EXPECT_FALSE(s.GetProductInfoWithExtraFeatures(12, false).Id.IsPresent()); },
         R"({"productId":12,"returnModifiedFeaturesOnly":false})"},
        {"RemoveProduct", R"({"result":"anything"})", [](auto& s) { s.RemoveProduct(12); }, R"({"productId":12})"},
        {"EnumerateProducts", R"({"result":[{"Id":1}],"restrictions":null})",
         [](auto& s) {
             // The restrictions map starts with a stale entry; a null "restrictions" reply must
             // empty it while the one listed product is still counted.
             FeatureMap restrictions{{ProductFeature::Enum(1), "stale"}};
             EXPECT_EQ(CountOperationItems(*s.EnumerateProducts(3, true, restrictions)), 1u);
             EXPECT_TRUE(restrictions.empty());
         },
         R"({"currentPartnerOnly":true,"partnerId":3})"},
        {"FindProductByName", R"({"result":false})",
         [=](auto& s) {
             // A false result must leave the caller's product untouched, so the Id stays 4.
             ProductInfo held = product;
             EXPECT_FALSE(s.FindProductByName(3, "p", held));
             EXPECT_EQ(held.Id.Value(), 4);
         },
         R"({"name":"p","partnerId":3})"},
        {"FindProductByName", R"({"result":true,"product":{"Id":8}})",
         [=](auto& s) {
             // A true result replaces the product as a whole with the reply's. PartnerId falls
             // from 2 to 0 because the reply has none, which shows the reply is not merged into
             // the old value.
             ProductInfo held = product;
             EXPECT_TRUE(s.FindProductByName(3, "p", held));
             EXPECT_EQ(held.Id.Value(), 8);
             EXPECT_EQ(held.PartnerId, 0);
         },
         R"({"name":"p","partnerId":3})"},
        {"EnumerateFeatures", R"({"result":[]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateFeatures(3)), 0u); }, R"({"partnerId":3})"},
    };
    // Each row gets the same record, including rows whose params do not contain "RECORD".
    for (OperationRow& row : cases) row.record = OperationRowText(form);
    return cases;
}

// Contact persons and notes.
inline std::vector<OperationRow> ContactOperationRows() {
    // Set returns the set, so the two types can be chained. The set is sent as
    // ["Technical","Sales"], and an empty set goes out as null.
    ContactPersonTypeSet salesAndTechnical;
    salesAndTechnical.Set(ContactPersonTypes::Sales).Set(ContactPersonTypes::Technical);
    // Partner id sets go out ascending, {9, 2} as [2,9], and an empty set is sent as null. The
    // billing depth is sent by its wire name as written in the expected text.
    std::vector<OperationRow> cases = {
        {"GetContactPersonInfoById", R"({"result":{"Id":3}})",
         [](auto& s) { EXPECT_EQ(s.GetContactPersonInfoById(3).Id.Value(), 3); }, R"({"contactPersonId":3})"},
        {"AddContactPerson", R"({"result":14})",
         [](auto& s) { EXPECT_EQ(s.AddContactPerson(ContactPersonInfo()), 14); }, R"({"contactPersonInfo":null})"},
        {"RemoveContactPerson", "{}", [](auto& s) { s.RemoveContactPerson(3); }, R"({"contactPersonId":3})"},
        {"EnumerateContactPersons", R"({"result":[{},{}]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateContactPersons({9, 2})), 2u); },
         R"({"partnerIds":[2,9]})"},
        {"EnumerateContactPersons", "{}", [](auto& s) { s.EnumerateContactPersons({}); }, R"({"partnerIds":null})"},
        {"EnumerateBillingContactPersons", R"({"result":null})",
         [](auto& s) { s.EnumerateBillingContactPersons(8, PartnerDepth::ImmediateChildrenOnly); },
         R"({"depth":"ImmediateChilrenOnly","parentPartnerId":8})"},
        {"EnumerateAllContactPersons", "{}",
         [=](auto& s) { s.EnumerateAllContactPersons(1, salesAndTechnical, false); },
         R"({"applyMailingOption":false,"contactPersonTypes":["Technical","Sales"],"rootPartnerId":1})"},
        {"EnumerateAllContactPersons", "{}",
         [](auto& s) { s.EnumerateAllContactPersons(1, ContactPersonTypeSet(), true); },
         R"({"applyMailingOption":true,"contactPersonTypes":null,"rootPartnerId":1})"},
        {"GetContactNoteInfo", "{}", [](auto& s) { EXPECT_FALSE(s.GetContactNoteInfo(5).Id.IsPresent()); },
         R"({"contactNoteId":5})"},
        {"RemoveContactNote", R"({"result":1})", [](auto& s) { s.RemoveContactNote(5); }, R"({"contactNoteId":5})"},
        {"EnumerateContactNotes", R"({"result":[]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateContactNotes(4)), 0u); }, R"({"partnerId":4})"},
        {"EnumerateLastContactNotes", R"({"result":[[3,{"Id":1}],[1,{"Id":2}],[3,{"Id":3}]]})",
         [](auto& s) {
             // Partner 3 appears twice in the reply, with note 1 and then note 3. The map keeps
             // note 1, so the first pair for a partner wins and the map holds two entries.
             const LastContactNotes notes = s.EnumerateLastContactNotes({3, 1});
             ASSERT_EQ(notes.size(), 2u);
             EXPECT_EQ(notes.at(3).Id.Value(), 1);
             EXPECT_EQ(notes.at(1).Id.Value(), 2);
         },
         R"({"partners":[1,3]})"},
    };
    return cases;
}

// Partners.
inline std::vector<OperationRow> PartnerOperationRows() {
    // ChangePartnerState maps the reply's state name to a number: "Expired" gives 7, and an empty
    // reply gives 0. UnixTime values go out as plain seconds; 4102444800 is above the 32-bit limit
    // of 2147483647 and must still be written in full.
    std::vector<OperationRow> cases = {
        {"GetRootPartnerName", R"({"result":"root"})", [](auto& s) { EXPECT_EQ(s.GetRootPartnerName(), "root"); },
         "null"},
        {"GetPartnerInfo", R"({"result":{"Id":4}})", [](auto& s) { EXPECT_EQ(s.GetPartnerInfo("p").Id.Value(), 4); },
         R"({"name":"p"})"},
        {"GetPartnerInfoById", "{}", [](auto& s) { EXPECT_FALSE(s.GetPartnerInfoById(4).Id.IsPresent()); },
         R"({"partnerId":4})"},
        {"GetPartnerInfoByUid", R"({"result":{"Id":4}})", [](auto& s) { s.GetPartnerInfoByUid("u-1"); },
         R"({"partnerUid":"u-1"})"},
        {"AddPartnerEx", R"({"result":21,"resetPasswordUrl":"https://r"})",
         [](auto& s) {
             // url starts as "stale" and must be replaced by the reply's resetPasswordUrl.
             std::string url = "stale";
             EXPECT_EQ(s.AddPartnerEx(PartnerInfo(), true, url), 21);
             EXPECT_EQ(url, "https://r");
         },
         R"({"createDefaultAccount":true,"partnerInfo":{"Company":{"PostAddress":null},)"
         R"("ExternalPartnerProperties":null,"Name":null}})"},
        {"AddPartnerEx", R"({"result":22})",
         [](auto& s) {
             // With no resetPasswordUrl in the reply, url is cleared to "" instead of keeping
             // "stale".
             std::string url = "stale";
             s.AddPartnerEx(PartnerInfo(), false, url);
             EXPECT_EQ(url, "");
         },
         R"({"createDefaultAccount":false,"partnerInfo":{"Company":{"PostAddress":null},)"
         R"("ExternalPartnerProperties":null,"Name":null}})"},
        {"RemovePartner", "{}", [](auto& s) { s.RemovePartner(4); }, R"({"partnerId":4})"},
        {"ChangePartnerState", R"({"result":"Expired"})",
         [](auto& s) { EXPECT_EQ(s.ChangePartnerState(4, PartnerAction::Enum(2), "why"), 7); },
         R"({"action":"ApproveForTrial","partnerId":4,"reason":"why"})"},
        {"ChangePartnerState", "{}", [](auto& s) { EXPECT_EQ(s.ChangePartnerState(4, PartnerAction::Enum(1), ""), 0); },
         ""},
        {"EnumeratePartnerStatesByPeriod", R"({"result":[]})",
         [](auto& s) { s.EnumeratePartnerStatesByPeriod(UnixTime::FromSeconds(10), UnixTime::FromSeconds(20)); },
         R"({"endTime":20,"startTime":10})"},
        {"EnumerateUniquePartnerStatesByPeriod", "{}",
         [](auto& s) { s.EnumerateUniquePartnerStatesByPeriod(UnixTime::FromSeconds(1), UnixTime::FromSeconds(2)); },
         R"({"endTime":2,"startTime":1})"},
        {"EnumerateAncestorPartners", R"({"result":[{"Id":1}]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateAncestorPartners(4)), 1u); }, R"({"partnerId":4})"},
        {"EnumeratePartnersAtTime", "{}",
         [](auto& s) { s.EnumeratePartnersAtTime(4, true, UnixTime::FromSeconds(4102444800)); },
         R"({"fetchRecursively":true,"parentPartnerId":4,"time":4102444800})"},
        {"ResetFeaturesRestrictions", "{}", [](auto& s) { s.ResetFeaturesRestrictions(4); }, R"({"partnerId":4})"},
        {"RegisterExternalPartnerProperty", "{}",
         [](auto& s) { s.RegisterExternalPartnerProperty({"Name", "key"}); }, R"({"partnerProperty":["Name","key"]})"},
        {"EnumerateRemovedPartners", "{}",
         [](auto& s) { s.EnumerateRemovedPartners(4, UnixTime::FromSeconds(5), UnixTime::FromSeconds(6)); },
         R"({"endTime":6,"parentPartnerId":4,"startTime":5})"},
        {"RegeneratePartnerUid", R"({"result":"u-2"})", [](auto& s) { EXPECT_EQ(s.RegeneratePartnerUid(4), "u-2"); },
         R"({"partnerId":4})"},
        {"IsDoubleCheckAvailable", R"({"result":true})", [](auto& s) { EXPECT_TRUE(s.IsDoubleCheckAvailable(4)); },
         R"({"partnerId":4})"},
        {"IsDirectDebtorPartner", "{}", [](auto& s) { EXPECT_FALSE(s.IsDirectDebtorPartner(4)); },
         R"({"partnerId":4})"},
    };
    return cases;
}

// Partner statistics.
inline std::vector<OperationRow> PartnerStatisticsOperationRows() {
    // Unlike the id sets elsewhere, partners keep the order given, so {9, 2} goes out as [9,2].
    // Empty partner and field lists are sent as null.
    std::vector<OperationRow> cases = {
        {"ReportPartnerStatistics", R"({"result":[]})",
         [](auto& s) {
             // Fields are sent by name, so Enum(1) appears as "SubRootName" in the expected
             // params.
             s.ReportPartnerStatistics({9, 2}, {ReportStatisticsField::Enum(1)}, UnixTime::FromSeconds(100),
                                       UnixTime::FromSeconds(200));
         },
         R"({"fields":["SubRootName"],"from":100,"partners":[9,2],"to":200})"},
        {"ReportPartnerStatistics", "{}",
         [](auto& s) { s.ReportPartnerStatistics({}, {}, UnixTime::FromSeconds(0), UnixTime::FromSeconds(0)); },
         R"({"fields":null,"from":0,"partners":null,"to":0})"},
        {"EnumerateIndicativeInfos", R"({"result":null})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateIndicativeInfos({3}, "2024-05")), 0u); },
         R"({"monthDate":"2024-05","parentPartners":[3]})"},
        {"EnumerateDetailedPartnerInfo", "{}",
         [](auto& s) { s.EnumerateDetailedPartnerInfo(4, UnixTime::FromSeconds(86400), true); },
         R"({"date":86400,"partnerId":4,"withDetailedStatistics":true})"},
        {"GetPartnerDetalizationData", R"({"result":"csv"})",
         [](auto& s) { EXPECT_EQ(s.GetPartnerDetalizationData(4, UnixTime::FromSeconds(1), false), "csv"); },
         R"({"date":1,"partnerId":4,"withDetailedStatistics":false})"},
    };
    return cases;
}

// Partner settings and account groups.
inline std::vector<OperationRow> PartnerSettingOperationRows() {
    // Enum values go out as names: url type 3 as "DedicatedQuoteModel", 1 as "Logo", and
    // auto-deployment state 0 as "Disable". Reading back, "Unspecified" gives 2 and a missing
    // result gives -1.
    std::vector<OperationRow> cases = {
        {"GetPartnerBranding", R"({"brandingArchive":{"Type":"Zip","Content":"AQI="}})",
         [](auto& s) {
             // The archive type "Zip" is read as Enum(1), and the Base64 content "AQI=" is decoded
             // to the two bytes the expectation gives.
             ArchiveInfo archive;
             s.GetPartnerBranding(4, archive);
             EXPECT_EQ(archive.Type, ArchiveType::Enum(1));
             EXPECT_EQ(archive.Content, "\x01\x02");
         },
         R"({"partnerId":4})"},
        {"GetPartnerBranding", R"({"brandingArchive":{"Type":"Zip","Content":"plain text, no Base64!"}})",
         [](auto& s) {
             // Content that is not valid Base64 is kept as the raw text rather than rejected or
             // emptied.
             ArchiveInfo archive;
             s.GetPartnerBranding(4, archive);
             EXPECT_EQ(archive.Content, "plain text, no Base64!");
         },
         R"({"partnerId":4})"},
        {"GetPartnerWebBranding", "{}",
         [](auto& s) {
             // The archive starts filled, and an empty reply must reset it to a default
             // ArchiveInfo, clearing both type and content.
             ArchiveInfo archive{ArchiveType::Enum(1), "stale"};
             s.GetPartnerWebBranding(4, archive);
             EXPECT_EQ(archive, ArchiveInfo());
         },
         R"({"partnerId":4})"},
        {"IsSimsPluginEnabled", R"({"result":true})", [](auto& s) { EXPECT_TRUE(s.IsSimsPluginEnabled(4)); },
         R"({"partnerId":4})"},
        {"GetPartnerUrl", R"({"result":"https://q"})",
         [](auto& s) { EXPECT_EQ(s.GetPartnerUrl(4, PartnerUrlType::Enum(3)), "https://q"); },
         R"({"partnerId":4,"urlType":"DedicatedQuoteModel"})"},
        {"SetPartnerUrl", R"({"result":5})", [](auto& s) { s.SetPartnerUrl(4, PartnerUrlType::Enum(1), "u"); },
         R"({"partnerId":4,"url":"u","urlType":"Logo"})"},
        {"SetPartnerPriceCurrency", "{}", [](auto& s) { s.SetPartnerPriceCurrency(4, "EUR"); },
         R"({"currency":"EUR","partnerId":4})"},
        {"GetPartnerPriceCurrency", "{}", [](auto& s) { EXPECT_EQ(s.GetPartnerPriceCurrency(4), ""); },
         R"({"partnerId":4})"},
        {"EnumerateAdvancedPartnerPropertiesInfos", R"({"result":[]})",
         [](auto& s) { s.EnumerateAdvancedPartnerPropertiesInfos(4, true); },
         R"({"fetchRecursively":true,"parentPartnerId":4})"},
        {"EnumeratePartnerUsersLoginTimes", R"({"result":null})",
         [](auto& s) { s.EnumeratePartnerUsersLoginTimes({5, 1}); }, R"({"partnerIds":[1,5]})"},
        {"EnumerateExternalPartnerProperties", "{}", [](auto& s) { s.EnumerateExternalPartnerProperties({}); },
         R"({"partnerIds":null})"},
        {"ModifyAutoDeploymentPartnerState", "{}", [](auto& s) { s.ModifyAutoDeploymentPartnerState(4, 0); },
         R"({"autoDeploymentState":"Disable","partnerId":4})"},
        {"GetAutoDeploymentPartnerState", R"({"result":"Unspecified"})",
         [](auto& s) { EXPECT_EQ(s.GetAutoDeploymentPartnerState(4), 2); }, R"({"partnerId":4})"},
        {"GetAutoDeploymentPartnerState", "{}",
         [](auto& s) { EXPECT_EQ(s.GetAutoDeploymentPartnerState(4), -1); }, R"({"partnerId":4})"},
        {"AddAccountGroup", R"({"result":6})", [](auto& s) { EXPECT_EQ(s.AddAccountGroup(AccountGroupInfo()), 6); },
         R"({"accountGroup":{"Name":null}})"},
        {"RemoveAccountGroup", "{}", [](auto& s) { s.RemoveAccountGroup(6); }, R"({"id":6})"},
        {"GetAccountGroup", R"({"result":{"Id":6}})", [](auto& s) { EXPECT_EQ(s.GetAccountGroup(6).Id.Value(), 6); },
         R"({"id":6})"},
        {"EnumerateAccountGroups", R"({"result":[{},{}]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateAccountGroups(4)), 2u); }, R"({"partnerId":4})"},
    };
    return cases;
}

// Statistics and reports; "RECORD" stands for the query's form.
inline std::vector<OperationRow> StatisticsOperationRows() {
    // A default query is written once with AccountStatisticsQueryJson::Write, and every row below
    // stores that text as the record "RECORD" stands for.
    const AccountStatisticsQuery query;
    Json::Value form;
    AccountStatisticsQueryJson::Write(query, form);
    std::vector<OperationRow> cases = {
        {"EnumerateAccountStatistics", R"({"result":null,"totalStatistics":[{"I14":"5"},{"a":"1","b":"2"}]})",
         [=](auto& s) {
             // totals starts with a stale entry that reading the reply must remove.
             Settings totals;
             totals.GetMutableEntry("stale").Set("1");
             EXPECT_EQ(CountOperationItems(*s.EnumerateAccountStatistics(query, totals)), 0u);
             // Only the first object in the totalStatistics list is read: I14 is set, while "a"
             // from the second object is not. A null result gives 0 accounts.
             EXPECT_EQ(totals.GetEntry("I14").Get(), "5");
             EXPECT_FALSE(totals.GetEntry("stale").HasValue());
             EXPECT_FALSE(totals.GetEntry("a").HasValue());
         },
         R"({"query":RECORD})"},
        // Totals that are no list give no totals; the accounts are still read.
        {"EnumerateAccountHistoryStatistics", R"({"result":[{}],"totalStatistics":{"I14":"5"}})",
         [=](auto& s) {
             // The timeslice of 3600 seconds is sent as the number 3600 next to the query.
             Settings totals;
             EXPECT_EQ(CountOperationItems(*s.EnumerateAccountHistoryStatistics(query, UnixTime::FromSeconds(3600),
                                                                                 totals)),
                       1u);
             EXPECT_FALSE(totals.GetEntry("I14").HasValue());
         },
         R"({"query":RECORD,"timeslice":3600})"},
        {"EnumerateStatisticsHistoryAggregateDescriptors", "{}",
         [](auto& s) { s.EnumerateStatisticsHistoryAggregateDescriptors(); }, "null"},
        {"EnumerateColumns", R"({"result":[]})", [](auto& s) { s.EnumerateColumns(2); }, R"({"partnerId":2})"},
        {"DeleteStatisticsHistoryAggregate", "{}", [](auto& s) { s.DeleteStatisticsHistoryAggregate(8); },
         R"({"aggregateId":8})"},
        {"EnumerateReports", R"({"result":[]})",
         [=](auto& s) {
             // Enum arguments go out as names: format 5 as "Pdf", granularity 2 as
             // "AllReportsTogether", size format 3 as "InGigabytes".
             s.EnumerateReports(query, AccountStatisticsReportFormat::Enum(5),
                                AccountStatisticsReportGranularity::Enum(2), UnixTime::FromSeconds(60),
                                AccountStatisticsReportSizeFormat::Enum(3));
         },
         R"({"granularity":"AllReportsTogether","query":RECORD,"reportFormat":"Pdf","sizeFormat":"InGigabytes",)"
         R"("timestamp":60})"},
    };
    for (OperationRow& row : cases) row.record = OperationRowText(form);
    return cases;
}

// Users.
inline std::vector<OperationRow> UserOperationRows() {
    // The partner id 3 is set here, so the filter carries PartnerId; the second
    // EnumerateUsersByFilter row leaves it empty and the key is left out.
    UserLookupKey withPartner{"a@b", 3};
    // An EnableDoubleCheck result with no Id returns "". An empty GetDoubleCheckRegistrationCode
    // reply gives a default code, and a task id goes out wrapped as {"Id":...} under "task".
    std::vector<OperationRow> cases = {
        {"GetUserInfo", R"({"result":{"Id":5}})", [](auto& s) { EXPECT_EQ(s.GetUserInfo(3, "a", "p").Id.Value(), 5); },
         R"({"nameOrEmail":"a","partnerId":3,"password":"p"})"},
        {"RemoveUser", "{}", [](auto& s) { s.RemoveUser(5); }, R"({"userId":5})"},
        {"EnumerateUsers", R"({"result":[{}]})",
         [](auto& s) { EXPECT_EQ(CountOperationItems(*s.EnumerateUsers({4, 2})), 1u); }, R"({"partnerIds":[2,4]})"},
        {"EnumerateUsersByFilter", "{}", [=](auto& s) { s.EnumerateUsersByFilter(withPartner); },
         R"({"filter":{"NameOrEmail":"a@b","PartnerId":3}})"},
        {"EnumerateUsersByFilter", "{}", [](auto& s) { s.EnumerateUsersByFilter(UserLookupKey{"x", {}}); },
         R"({"filter":{"NameOrEmail":"x"}})"},
        {"GetUserInfoById", "{}", [](auto& s) { EXPECT_FALSE(s.GetUserInfoById(5).Id.IsPresent()); },
         R"({"userId":5})"},
        {"EnumerateUsersWithPassword", R"({"result":null})", [](auto& s) { s.EnumerateUsersWithPassword(3); },
         R"({"partnerId":3})"},
        {"EnumerateUsersWithSecurityOfficerFlag", "{}", [](auto& s) { s.EnumerateUsersWithSecurityOfficerFlag(3); },
         R"({"partnerId":3})"},
        {"GetAutoLoginUrl", R"({"result":"https://a"})", [](auto& s) { EXPECT_EQ(s.GetAutoLoginUrl(3), "https://a"); },
         R"({"partnerId":3})"},
        {"EnableDoubleCheck", R"({"result":{"Id":"t-1"}})", [](auto& s) { EXPECT_EQ(s.EnableDoubleCheck(5), "t-1"); },
         R"({"userId":5})"},
        {"EnableDoubleCheck", R"({"result":{}})", [](auto& s) { EXPECT_EQ(s.EnableDoubleCheck(5), ""); },
         R"({"userId":5})"},
        {"GetDoubleCheckRegistrationCode", R"({"result":{"IsReady":true,"RegistrationCode":"C","RegistrationQrCode":"Q"}})",
         [](auto& s) {
             // All three fields come from the reply: IsReady, then RegistrationCode and
             // RegistrationQrCode as strings.
             EXPECT_EQ(s.GetDoubleCheckRegistrationCode("t-1"), (DoubleCheckRegistrationCode{true, std::string("C"), std::string("Q")}));
         },
         R"({"task":{"Id":"t-1"}})"},
        {"GetDoubleCheckRegistrationCode", "{}",
         [](auto& s) { EXPECT_EQ(s.GetDoubleCheckRegistrationCode("t-1"), DoubleCheckRegistrationCode()); },
         R"({"task":{"Id":"t-1"}})"},
        {"GetDoubleCheckRegistrationStatus", R"({"result":{"UserId":5,"State":"WaitingDevice","DeviceInfo":"phone"}})",
         [](auto& s) {
             // The state name "WaitingDevice" is read into DoubleCheckState::WaitingDevice, and
             // DeviceInfo fills the text field.
             EXPECT_EQ(s.GetDoubleCheckRegistrationStatus("t-1"),
                       (DoubleCheckRegistrationStatus{5, DoubleCheckState::WaitingDevice, std::string("phone")}));
         },
         R"({"task":{"Id":"t-1"}})"},
        {"DisableDoubleCheck", R"({"result":"anything"})", [](auto& s) { s.DisableDoubleCheck(5); },
         R"({"userId":5})"},
    };
    return cases;
}

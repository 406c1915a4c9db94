/*
 * Checks the JSON forms of products, feature descriptors and accounts. Product features are
 * written with the JSON name table, which also names values outside the model's catalogue, and the
 * stored restrictions column of a partner uses the same pair-list form. The tests pin exact
 * written text, round trips, and the reading of duplicate and unknown features. They also check
 * the exact error texts for malformed input. The account tests cover flag sets, account types,
 * times and the smaller account records.
 */
#include <gtest/gtest.h>

#include "persistency/schema/PartnerJsonColumns.h"
#include "service/serialization/AccountJson.h"
#include "service/serialization/ProductJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

// Identifiers the model's catalogue does not name.
constexpr auto kDemo = static_cast<ProductFeature::Enum>(33);
constexpr auto kDemoDays = static_cast<ProductFeature::Enum>(34);

// Every value from 0 to 111 (what "Count" reads to) must round-trip through its name, so no two of
// these values share a name.
TEST(ProductFormsTest, FeatureNamesAreTheJsonTablesNotTheCatalogues) {
    const EnumNameMap& names = ProductFeatureNames();
    EXPECT_EQ(names.ToString(16), "PrePostBackupScripts");
    EXPECT_EQ(names.ToString(56), "WindowsServer2003");
    EXPECT_EQ(names.ToString(91), "LegalityStatus");
    EXPECT_EQ(names.ToString(110), "AllowNonLoopbackAccess");
    EXPECT_EQ(names.FromString("Count"), 111);
    for (int32_t value = 0; value <= 111; ++value) {
        EXPECT_EQ(names.FromString(names.ToString(value)), value);
    }
    // The stored column of a partner's restrictions is the same form.
    FeatureMap features{{static_cast<ProductFeature::Enum>(16), "1"}, {static_cast<ProductFeature::Enum>(85), "20"}};
    Json::Value stored;
    // FeatureMapToJson writes the same [name, value] pairs, and the compact writer ends its text
    // with a newline.
    FeatureMapToJson(features, stored);
    EXPECT_EQ(JsonSerialization::WriteCompactText(stored),
              "[[\"PrePostBackupScripts\",\"1\"],[\"LowStorageEfficiencyLimit\",\"20\"]]\n");
    FeatureMap back;
    FeatureMapFromJson(stored, back);
    EXPECT_EQ(back, features);
}

TEST(ProductFormsTest, ProductsRoundTripWithTheirFeatureMaps) {
    ProductInfo product;
    product.Id = 7;
    product.Name = OptionalNonEmptyString("Gold");
    product.PartnerId = 3;
    // kDemoDays is set first but is written after MaximumUsedStorage, in the map's own order.
    product.Features[kDemoDays] = "30";
    product.Features[ProductFeature::MaximumUsedStorage] = "100";
    const std::string text = Written(product, ProductInfoJson::Write);
    EXPECT_EQ(text,
              R"({"Features":[["MaximumUsedStorage","100"],["DemoDays","30"]],"Id":7,"Name":"Gold","PartnerId":3})");
    ProductInfo read;
    ProductInfoJson::Read(Parse(text), read);
    EXPECT_EQ(read, product);

    // A default product writes Features and Name as null and PartnerId as 0, and leaves Id out.
    EXPECT_EQ(Written(ProductInfo(), ProductInfoJson::Write), R"({"Features":null,"Name":null,"PartnerId":0})");
    ProductInfo unnamed;
    ProductInfoJson::Read(Parse(R"({"Name":""})"), unnamed);
    // An empty name reads as not specified.
    EXPECT_FALSE(unnamed.Name.IsSpecified());
}

TEST(ProductFormsTest, FeatureMapReading) {
    testsupport::AssertionRecorder assertions;
    ProductInfo product;
    // The duplicate DemoDays keeps "30". "Nope" and "Nada" both map to Undefined, and the first
    // value, "1", is kept. "Count" is accepted as value 111, and a boolean value becomes the text
    // "true", which leaves four entries.
    ProductInfoJson::Read(Parse(R"({"Features":[["DemoDays","30"],["DemoDays","60"],["Nope","1"],["Nada","2"],)"
                                R"(["Count","x"],["Demo",true]]})"),
                          product);
    EXPECT_EQ(product.Features.size(), 4u);
    EXPECT_EQ(product.Features[kDemoDays], "30");
    EXPECT_EQ(product.Features[ProductFeature::Undefined], "1");
    EXPECT_EQ(product.Features[static_cast<ProductFeature::Enum>(111)], "x");
    EXPECT_EQ(product.Features[kDemo], "true");
    // Reading these pairs leaves exactly two recorded assertions, both with the expression false.
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"false", "false"}));

    struct Case {
        const char* json;
        const char* text;
    };
    // Features must be an array of two-element arrays: an object, a bare name or a short pair
    // fails, and a top-level array fails at "Id".
    const Case failures[] = {
        {R"({"Features":[["DemoDays"]]})", R"(JsonRpc: Key "Features" was not parsed: JsonRpc: Wrong array size)"},
        {R"({"Features":{"DemoDays":"1"}})", R"(JsonRpc: Key "Features" was not parsed: JsonRpc: Array value is expected.)"},
        {R"({"Features":["DemoDays"]})", R"(JsonRpc: Key "Features" was not parsed: JsonRpc: Array value is expected.)"},
        {R"([1])", R"(JsonRpc: Key "Id" was not parsed: json is not an object)"},
    };
    for (const Case& c : failures) {
        ProductInfo target;
        EXPECT_EQ(testsupport::ErrorText([&] { ProductInfoJson::Read(Parse(c.json), target); }), c.text)
            << c.json;
    }
    // A numeric feature value fails, even though a boolean one is accepted above.
    ProductInfo numeric;
    EXPECT_NE(testsupport::ErrorText([&] {
                  ProductInfoJson::Read(Parse(R"({"Features":[["DemoDays",30]]})"), numeric);
              }).find(R"(JsonRpc: Key "Features" was not parsed: )"),
              std::string::npos);
}

// DefaultValue reads integers, including those beyond 32 bits, as int64 and strings as strings; a
// boolean gives an empty Variant. An unknown group name reads as -1, not as None.
TEST(ProductFormsTest, FeatureDescriptors) {
    struct Case {
        const char* json;
        Variant expected;
        FeatureGroup::Enum group;
    };
    const Case cases[] = {
        {R"({"DefaultValue":5})", Variant(int64_t{5}), FeatureGroup::None},
        {R"({"DefaultValue":"5"})", Variant(std::string("5")), FeatureGroup::None},
        {R"({"DefaultValue":false})", Variant(), FeatureGroup::None},
        {R"({"DefaultValue":3000000000})", Variant(int64_t{3000000000}), FeatureGroup::None},
        {R"({"DefaultValue":-3000000000,"Group":"Nope"})", Variant(int64_t{-3000000000}),
         static_cast<FeatureGroup::Enum>(-1)},
    };
    // Kept across the loop to record any assertions the unknown group raises; they are not
    // inspected.
    testsupport::AssertionRecorder assertions;
    for (const Case& c : cases) {
        FeatureInfo info;
        FeatureInfoJson::Read(Parse(c.json), info);
        EXPECT_EQ(info.DefaultValue, c.expected) << c.json;
        EXPECT_EQ(info.Group, c.group) << c.json;
    }
    FeatureInfo full;
    FeatureInfoJson::Read(Parse(R"({"Name":"DemoDays","Type":"Number","Units":"Days","Group":"Gui"})"), full);
    // With no DefaultValue key, the descriptor's default is an empty Variant.
    EXPECT_EQ(full, FeatureInfo("DemoDays", FeatureType::Number, FeatureUnits::Days, FeatureGroup::Gui, Variant()));
}

// A default account writes its Name, NameAlias, Password and Token keys as null and reads them
// back unchanged. A filled account must round-trip, including a negative creation time and an
// empty Features string, which is written as "" and stays present.
TEST(AccountFormsTest, AccountsRoundTripAndWriteOnlyWhatIsPresent) {
    EXPECT_EQ(Written(AccountInfo(), AccountInfoJson::Write),
              R"({"Name":null,"NameAlias":null,"Password":null,"Token":null})");
    AccountInfo empty;
    AccountInfoJson::Read(Parse(R"({"Name":null,"NameAlias":null,"Password":null,"Token":null})"), empty);
    EXPECT_EQ(empty, AccountInfo());

    AccountInfo account;
    account.Id = 12;
    account.Name = OptionalNonEmptyString("dev-1");
    account.Type = AccountType::CloudToCloud;
    account.PartnerId = 4;
    account.CreationTime = UnixTime::FromSeconds(-1);
    account.ExpectedBackupSize = int64_t{5000000000};
    account.Flags = AccountFlagSet().Set(AccountFlags::AutoDeployed).Set(AccountFlags::Trial);
    account.Features = std::string();
    account.RemovalTime = UnixTime::FromSeconds(1700000000);
    const std::string text = Written(account, AccountInfoJson::Write);
    EXPECT_EQ(text,
              R"({"CreationTime":-1,"ExpectedBackupSize":5000000000,"Features":"","Flags":["Trial","AutoDeployed"],)"
              R"("Id":12,"Name":"dev-1","NameAlias":null,"PartnerId":4,"Password":null,"RemovalTime":1700000000,)"
              R"("Token":null,"Type":"CloudToCloud"})");
    AccountInfo read;
    AccountInfoJson::Read(Parse(text), read);
    EXPECT_EQ(read, account);

    // An empty flag set writes as null, and reading that null gives a present empty set, not an
    // absent one.
    AccountInfo noFlags;
    noFlags.Flags = AccountFlagSet();
    const std::string nullFlags = Written(noFlags, AccountInfoJson::Write);
    EXPECT_NE(nullFlags.find(R"("Flags":null)"), std::string::npos);
    AccountInfo back;
    AccountInfoJson::Read(Parse(nullFlags), back);
    EXPECT_TRUE(back.Flags.IsPresent());
    EXPECT_TRUE(back.Flags.Value().None());
}

// Repeated flag names collapse into one set entry, the Undefined flag name gives an empty set, and
// an unknown type reads as a present Undefined. "Count" as a flag, a string instead of a flag
// list, a negative RemovalTime and a quoted PartnerId all fail.
TEST(AccountFormsTest, FlagsTypesAndTimesWhenRead) {
    testsupport::AssertionRecorder assertions;
    AccountInfo account;
    AccountInfoJson::Read(Parse(R"({"Flags":["AutoDeployed","Trial","Trial"],"Type":"Halvorn"})"), account);
    EXPECT_EQ(account.Flags.Value(), AccountFlagSet().Set(AccountFlags::Trial).Set(AccountFlags::AutoDeployed));
    EXPECT_EQ(account.Type.Value(), AccountType::Halvorn);

    AccountInfo odd;
    AccountInfoJson::Read(Parse(R"({"Flags":["Undefined"],"Type":"Nope"})"), odd);
    EXPECT_TRUE(odd.Flags.IsPresent());
    EXPECT_TRUE(odd.Flags.Value().None());
    EXPECT_TRUE(odd.Type.IsPresent());
    EXPECT_EQ(odd.Type.Value(), AccountType::Undefined);

    struct Case {
        const char* json;
        const char* text;
    };
    const Case failures[] = {
        {R"({"Flags":["Count"]})", R"(JsonRpc: Key "Flags" was not parsed: )"},
        {R"({"Flags":"Trial"})", R"(JsonRpc: Key "Flags" was not parsed: JsonRpc: Array value is expected.)"},
        {R"({"RemovalTime":-1})", R"(JsonRpc: Key "RemovalTime" was not parsed: )"},
        {R"({"PartnerId":"12"})", R"(JsonRpc: Key "PartnerId" was not parsed: )"},
    };
    for (const Case& c : failures) {
        AccountInfo target;
        EXPECT_EQ(
            testsupport::ErrorText([&] { AccountInfoJson::Read(Parse(c.json), target); }).rfind(c.text, 0),
            0u)
            << c.json;
    }
    AccountInfo withFeatures;
    withFeatures.Features = std::string("x");
    // Features was present before, but a text without the key leaves it absent after reading.
    AccountInfoJson::Read(Parse("{}"), withFeatures);
    EXPECT_FALSE(withFeatures.Features.IsPresent());
}

// AccountGroupInfo writes only Id and Name. AddAccountInfo keeps an empty Verb as present, and
// AccountStorageInfo fills only the node ids it is given.
TEST(AccountFormsTest, SmallerAccountRecords) {
    AccountGroupInfo group;
    group.Id = 2;
    group.Name = OptionalNonEmptyString("Sales");
    EXPECT_EQ(Written(group, AccountGroupInfoJson::Write), R"({"Id":2,"Name":"Sales"})");

    AddAccountInfo added;
    AddAccountInfoJson::Read(Parse(R"({"Id":9,"Name":"n","Password":"p","Token":"t","Verb":""})"), added);
    EXPECT_EQ(added.Id, 9);
    EXPECT_TRUE(added.Verb.IsPresent());
    EXPECT_FALSE(added.VerbPin.IsPresent());

    AccountStorageInfo storage;
    AccountStorageInfoJson::Read(Parse(R"({"HomeAccountNodeId":3,"CabinetStorageNodeId":8})"), storage);
    EXPECT_EQ(storage.HomeAccountNodeId.Value(), 3);
    EXPECT_EQ(storage.CabinetStorageNodeId.Value(), 8);
    EXPECT_FALSE(storage.HomeStorageNodeId.IsPresent());

    AccountsBatchResult batch;
    // The ids read into a set, so the repeated 5 collapses and the order is lost.
    AccountsBatchResultJson::Read(Parse(R"({"SucceedAccounts":[5,3,5]})"), batch);
    EXPECT_EQ(batch.SucceededAccounts, (std::set<int32_t>{3, 5}));
    EXPECT_TRUE(batch.FailedAccounts.empty());

    ShortLinkInfo link;
    // Without a Value, a ShortLinkInfo writes as a bare null; with one, it writes an object.
    EXPECT_EQ(Written(link, ShortLinkInfoJson::Write), "null");
    link.Value = std::string("abcd");
    EXPECT_EQ(Written(link, ShortLinkInfoJson::Write), R"({"Value":"abcd"})");
}

}  // namespace

/*
 * Tests the functions that store partner company data, external properties and feature
 * restrictions as JSON columns, and the JSON conversions beneath them, on SQLite and MySQL. Bind
 * functions take a parameter index, read functions take a column index, and each read overwrites
 * the caller's value. The conversion tests check that absent or null keys leave members unset and
 * that wrong shapes throw with a message naming the key. They also check how the feature map
 * treats duplicates and unknown names.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <memory>
#include <string>

#include "HelpersTestSupport.h"
#include "base/Exception.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PartnerJsonColumns.h"
#include "tests/db/TargetTest.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using helperstest::Backend;

class PartnerJsonColumnsTest : public dbtest::TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        if (IsSkipped()) return;
        m_database = std::make_unique<helperstest::ScratchDatabase>(GetParam());
        m_connection = m_database->Connect();
        // MySQL gets real JSON columns, which may reformat the stored text; SQLite keeps the text
        // as written.
        helperstest::RunSql(*m_connection, m_database->IsMySql()
                                               ? "CREATE TABLE J(Company JSON NULL, External JSON NULL, "
                                                 "Features JSON NULL) ENGINE=InnoDB CHARACTER SET utf8mb4"
                                               : "CREATE TABLE J(Company TEXT, External TEXT, Features TEXT)");
    }

    // Stores the three values, reads them back and returns the stored texts
    // ("NULL" for NULL).
    std::vector<std::string> RoundTrip(PartnerCompanyInfo& company, ExternalPartnerPropertiesInfo& external,
                                       OptionalValue<FeatureMap>& features) {
        // The table is emptied first, so the single select below sees only this row.
        helperstest::RunSql(*m_connection, "DELETE FROM J");
        auto insert = db::PrepareSqlText(*m_connection, "INSERT INTO J(Company, External, Features) VALUES (?1, ?2, ?3)");
        BindCompanyJson(1, company, *insert);
        BindExternalPropertiesJson(2, external, *insert);
        BindFeaturesRestrictionsJson(3, features, *insert);
        insert->Execute();
        auto rows = db::PrepareSqlText(*m_connection, "SELECT Company, External, Features FROM J")->Execute();
        EXPECT_TRUE(rows->Next());
        // The read functions write into the same objects that were bound, so callers compare them
        // with copies taken before the round trip.
        ReadCompanyJson(0, company, *rows);
        ReadExternalPropertiesJson(1, external, *rows);
        ReadFeaturesRestrictionsJson(2, features, *rows);
        std::vector<std::string> texts;
        for (int32_t column = 0; column < 3; ++column) {
            // The raw column texts are also returned, so tests can check the stored form itself.
            const OptionalValue<std::string> text = rows->GetString(column);
            texts.push_back(text.IsPresent() ? text.Value() : "NULL");
        }
        return texts;
    }

    std::unique_ptr<helperstest::ScratchDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

TEST_P(PartnerJsonColumnsTest, UnsetValuesAreStoredAsNullAndReadBackUnset) {
    PartnerCompanyInfo company;
    ExternalPartnerPropertiesInfo external;
    // A present but empty feature map stores NULL, and reading NULL leaves the map unset rather
    // than empty.
    OptionalValue<FeatureMap> features = FeatureMap();
    EXPECT_EQ(RoundTrip(company, external, features), (std::vector<std::string>{"NULL", "NULL", "NULL"}));
    EXPECT_EQ(company, PartnerCompanyInfo());
    EXPECT_EQ(external, ExternalPartnerPropertiesInfo());
    EXPECT_FALSE(features.IsPresent());

    features.Reset();
    RoundTrip(company, external, features);
    EXPECT_FALSE(features.IsPresent());
}

TEST_P(PartnerJsonColumnsTest, MembersAreWrittenOnlyWhenSet) {
    PartnerCompanyInfo company;
    company.PostAddress.City = std::string("Utrecht");
    ExternalPartnerPropertiesInfo external;
    // An empty but present property map still writes its key, as an empty array, unlike an empty
    // feature map.
    external.Properties = PropertyMap();
    OptionalValue<FeatureMap> features =
        FeatureMap{{ProductFeature::Backup, "1"}, {ProductFeature::BandwidthThrottling, "x"}};
    const std::vector<std::string> texts = RoundTrip(company, external, features);

    // Comparing parsed values ignores whitespace and key order, which MySQL's JSON column may
    // change.
    EXPECT_EQ(helperstest::ParseJson(texts[0]), helperstest::ParseJson(R"({"City":"Utrecht"})"));
    EXPECT_EQ(helperstest::ParseJson(texts[1]), helperstest::ParseJson(R"({"PartnerProperties":[]})"));
    // Entries are pairs of feature name and value. The array lists BandwidthThrottling before
    // Backup, whatever order the initializer used.
    EXPECT_EQ(helperstest::ParseJson(texts[2]), helperstest::ParseJson(R"([["BandwidthThrottling","x"],["Backup","1"]])"));
    if (!m_database->IsMySql()) {
        // The stored form is one compact line ending with a line feed.
        EXPECT_EQ(texts[0], "{\"City\":\"Utrecht\"}\n");
    }
    EXPECT_EQ(company.PostAddress.City, OptionalValue<std::string>("Utrecht"));
    EXPECT_FALSE(company.PostAddress.Country.IsPresent());
    EXPECT_EQ(external.Properties, OptionalValue<PropertyMap>(PropertyMap()));
    EXPECT_FALSE(external.AdvCode.IsPresent());
    EXPECT_EQ(features.Value().size(), 2u);
}

TEST_P(PartnerJsonColumnsTest, EveryMemberRoundTrips) {
    PartnerCompanyInfo company;
    // The quotes in the street check escaping in the stored text.
    company.PostAddress = {std::string("NL"), std::string("UT"), std::string("D"), std::string("Utrecht"),
                           std::string("1234 AB"), std::string("Street \"1\"")};
    company.PhoneNumber = std::string("+31");
    company.FaxNumber = std::string("+32");
    company.WebsiteAddress = std::string("https://example.com");
    company.LegalCompanyName = std::string("Acme B.V.");
    company.ChamberOfCommerceNumber = std::string("kvk");
    company.VatNumber = std::string("vat");
    company.BankAccountNumber = std::string("iban");
    // A negative id here, plus the largest int32 and a present zero below, check sign, range, and
    // that a zero stays set.
    company.BillingContactPersonId = -3;
    ExternalPartnerPropertiesInfo external;
    external.GreatPlainsId = 2147483647;
    external.AdvCode = std::string("adv");
    external.LocCode = std::string("loc");
    external.ChannelPartnerId = 0;
    external.SearchTerm = std::string("\xC3\xA4");
    external.Properties = PropertyMap{{"b", "2"}, {"a", ""}};
    OptionalValue<FeatureMap> features = FeatureMap{{ProductFeature::HistoryLimit, "30"}};

    const PartnerCompanyInfo companyBefore = company;
    const ExternalPartnerPropertiesInfo externalBefore = external;
    const OptionalValue<FeatureMap> featuresBefore = features;
    const std::vector<std::string> texts = RoundTrip(company, external, features);
    EXPECT_EQ(company, companyBefore);
    EXPECT_EQ(external, externalBefore);
    EXPECT_EQ(features, featuresBefore);
    // The website member is stored under the key WebAddress.
    EXPECT_EQ(helperstest::ParseJson(texts[0])["WebAddress"].asString(), "https://example.com");
    // Properties are written sorted by key, a before b, whatever order the initializer used.
    EXPECT_EQ(helperstest::ParseJson(texts[1])["PartnerProperties"], helperstest::ParseJson(R"([["a",""],["b","2"]])"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PartnerJsonColumnsTest,
                         ::testing::Values(Backend::SqliteFile, Backend::MySql), dbtest::PrintTarget);

// A JSON column of MariaDB refuses such text itself; SQLite stores it.
TEST(PartnerJsonSqliteTest, AColumnThatIsNoJsonIsCorrupt) {
    helperstest::ScratchDatabase database(Backend::SqliteFile);
    auto connection = database.Connect();
    helperstest::RunSql(*connection, "CREATE TABLE J(Company TEXT)");
    // SQLite stores any text in a TEXT column, so the broken value reaches the reader.
    helperstest::RunSql(*connection, "INSERT INTO J(Company) VALUES ('{broken')");
    auto rows = db::PrepareSqlText(*connection, "SELECT Company FROM J")->Execute();
    ASSERT_TRUE(rows->Next());
    PartnerCompanyInfo company;
    EXPECT_THROW(ReadCompanyJson(0, company, *rows), db::CorruptDatabaseException);
}

TEST(PartnerJsonFormsTest, NullKeysLeaveMembersUnset) {
    PartnerCompanyInfo company;
    // A stale member whose key is absent must become unset, so the conversion resets whatever it
    // does not find. Unknown keys are ignored, and a null key counts as absent.
    company.VatNumber = std::string("stale");
    CompanyFromJson(helperstest::ParseJson(R"({"City":null,"Country":"NL","Unknown":1})"), company);
    EXPECT_FALSE(company.PostAddress.City.IsPresent());
    EXPECT_FALSE(company.VatNumber.IsPresent());
    EXPECT_EQ(company.PostAddress.Country, OptionalValue<std::string>("NL"));

    ExternalPartnerPropertiesInfo external;
    // A boolean true is accepted for an integer member and read as 1.
    ExternalPropertiesFromJson(helperstest::ParseJson(R"({"PartnerProperties":null,"GreatPlainsId":true})"), external);
    EXPECT_FALSE(external.Properties.IsPresent());
    EXPECT_EQ(external.GreatPlainsId, OptionalValue<int32_t>(1));
}

TEST(PartnerJsonFormsTest, WrongShapesAreRefusedByName) {
    struct Case {
        const char* json;
        std::function<void(const Json::Value&)> read;
        const char* message;
    };
    const auto company = [](const Json::Value& json) {
        PartnerCompanyInfo value;
        CompanyFromJson(json, value);
    };
    const auto external = [](const Json::Value& json) {
        ExternalPartnerPropertiesInfo value;
        ExternalPropertiesFromJson(json, value);
    };
    const auto features = [](const Json::Value& json) {
        FeatureMap value;
        FeatureMapFromJson(json, value);
    };
    // Every refusal throws the same exception type. Key messages wrap the conversion error with
    // the key name, while feature map errors name no key. An array in place of an object fails
    // with the key Country.
    const Case cases[] = {
        {R"([1])", company, "JsonRpc: Key \"Country\" was not parsed: json is not an object"},
        {R"({"City":5})", company, "JsonRpc: Key \"City\" was not parsed: Type is not convertible to string"},
        {R"({"BillingContactPersonId":"7"})", company, "JsonRpc: Key \"BillingContactPersonId\" was not parsed: Type is not convertible to int"},
        {R"({"BillingContactPersonId":4294967296})", company,
         "JsonRpc: Key \"BillingContactPersonId\" was not parsed: Value is out of int range"},
        {R"({"PartnerProperties":{}})", external, "JsonRpc: Key \"PartnerProperties\" was not parsed: JsonRpc: Array value is expected."},
        {R"({"PartnerProperties":[["a"]]})", external, "JsonRpc: Key \"PartnerProperties\" was not parsed: JsonRpc: Wrong array size"},
        {R"({"PartnerProperties":[["a","b","c"]]})", external, "JsonRpc: Key \"PartnerProperties\" was not parsed: JsonRpc: Wrong array size"},
        {R"({"PartnerProperties":[["a",{}]]})", external, "JsonRpc: Key \"PartnerProperties\" was not parsed: JsonRpc: Type is not convertible to string"},
        {R"({"x":1})", features, "JsonRpc: Array value is expected."},
        {R"([["Backup"]])", features, "JsonRpc: Wrong array size"},
        {R"([null])", features, "JsonRpc: Wrong array size"},
    };
    // A case that throws nothing records a failure. Any other exception type escapes the loop and
    // fails the test.
    for (const Case& c : cases) {
        try {
            c.read(helperstest::ParseJson(c.json));
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const SpecificException<105>& failure) {
            EXPECT_STREQ(failure.what(), c.message) << c.json;
        }
    }
}

TEST(FeatureMapJsonTest, FirstEntryWinsAndTheMapIsNotCleared) {
    FeatureMap features{{ProductFeature::Backup, "kept"}};
    // Existing entries win, and so does the first of two duplicates, so Backup stays kept and
    // HistoryLimit takes 5.
    FeatureMapFromJson(helperstest::ParseJson(R"([["Backup","0"],["HistoryLimit","5"],["HistoryLimit","6"]])"), features);
    EXPECT_EQ(features, (FeatureMap{{ProductFeature::Backup, "kept"}, {ProductFeature::HistoryLimit, "5"}}));
    // A null value leaves the map as it was.
    FeatureMapFromJson(Json::Value(), features);
    EXPECT_EQ(features.size(), 2u);

    Json::Value json;
    // An empty map converts to JSON null, which matches the NULL column stored for it.
    FeatureMapToJson(FeatureMap(), json);
    EXPECT_TRUE(json.isNull());
}

TEST(FeatureMapJsonTest, AnUnknownNameIsReportedAndReadAsTheUndefinedFeature) {
    testsupport::AssertionRecorder assertions;
    FeatureMap features;
    // An unknown name is kept under the Undefined feature with its value, and exactly one
    // assertion is recorded.
    FeatureMapFromJson(helperstest::ParseJson(R"([["NoSuchFeature","1"]])"), features);
    EXPECT_EQ(features, (FeatureMap{{ProductFeature::Undefined, "1"}}));
    EXPECT_EQ(assertions.Expressions().size(), 1u);
}

}  // namespace

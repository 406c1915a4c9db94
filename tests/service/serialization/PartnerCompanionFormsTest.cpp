/*
 * Tests the partner listing, contact and partner settings forms. Tree nodes are read recursively
 * through Children. Filters and contact persons write only their set members. Some records are
 * read from fixed-size arrays or from arrays of pairs. Errors in nested members carry one prefix
 * per enclosing key.
 */
#include <gtest/gtest.h>

#include "service/serialization/ContactJson.h"
#include "service/serialization/PartnerListingJson.h"
#include "service/serialization/PartnerSettingsJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(PartnerListingFormsTest, TreesReadToAnyDepth) {
    PartnerTreeNode root;
    // Children nest to any depth. ActualChildCount is read as given and need not match the length
    // of Children.
    PartnerTreeNodeJson::Read(Parse(R"({"Info":{"Id":1},"ActualChildCount":12,"Children":[)"
                                    R"({"Info":{"Id":2},"Children":[{"Info":{"Id":4}}]},{"Info":{"Id":3}}]})"),
                              root);
    EXPECT_EQ(root.Info.Id.Value(), 1);
    EXPECT_EQ(root.ActualChildCount, 12u);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Children[0].Info.Id.Value(), 4);
    EXPECT_EQ(root.Children[1].Info.Id.Value(), 3);

    PartnerTreeNode counted;
    // A count of 12 with an empty Children array leaves the list empty, so the count is not used
    // to size it.
    PartnerTreeNodeJson::Read(Parse(R"({"ActualChildCount":12,"Children":[]})"), counted);
    EXPECT_TRUE(counted.Children.empty());
    PartnerTreeNode broken;
    // A failure inside the first child's Info produces three stacked prefixes ending with Id.
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { PartnerTreeNodeJson::Read(Parse(R"({"Children":[{"Info":[]}]})"), broken); }),
              R"(JsonRpc: Key "Children" was not parsed: JsonRpc: Key "Info" was not parsed: )"
              R"(JsonRpc: Key "Id" was not parsed: json is not an object)");
}

TEST(PartnerListingFormsTest, FiltersSendOnlyWhatIsSet) {
    PartnerFilter filter;
    // A filter with nothing set writes null.
    EXPECT_EQ(Written(filter, PartnerFilterJson::Write), "null");
    filter.Levels = PartnerLevelSet().Set(PartnerLevel::EndCustomer).Set(PartnerLevel::Reseller);
    // Levels set as EndCustomer then Reseller are written as Reseller, EndCustomer, so the output
    // order does not follow the Set calls.
    EXPECT_EQ(Written(filter, PartnerFilterJson::Write), R"({"Levels":["Reseller","EndCustomer"]})");
    filter.States = PartnerStateSet();
    filter.SortOrder = 3;
    // An assigned but empty States is written as null, unlike an unset member, which is left out.
    // SortOrder 3 is written by its name.
    EXPECT_EQ(Written(filter, PartnerFilterJson::Write),
              R"({"Levels":["Reseller","EndCustomer"],"SortOrder":"ByLevelAndName","States":null})");
}

TEST(PartnerListingFormsTest, HistoryStatesTransitionsAndLogins) {
    PartnerInfoHistoryEntry entry;
    // The history entry is a two-element array: the partner object, then an object holding
    // Timestamp.
    PartnerInfoHistoryEntryJson::Read(Parse(R"([{"Id":3},{}])"), entry);
    EXPECT_EQ(entry.Partner.Id.Value(), 3);
    EXPECT_FALSE(entry.Timestamp.IsPresent());
    PartnerInfoHistoryEntryJson::Read(Parse(R"([{"Id":3},{"Timestamp":99}])"), entry);
    EXPECT_EQ(entry.Timestamp.Value(), UnixTime::FromSeconds(99));
    // A one-element array where two elements are required throws Wrong array size.
    EXPECT_EQ(
        testsupport::ErrorText([&] { PartnerInfoHistoryEntryJson::Read(Parse(R"([{"Id":3}])"), entry); }),
        "JsonRpc: Wrong array size");

    PartnerStateChangeRecord change;
    PartnerStateChangeRecordJson::Read(
        Parse(R"({"Timestamp":-7,"PartnerId":4,"OldState":"InTrial","NewState":"Expired","Reason":"r"})"), change);
    EXPECT_EQ(change, (PartnerStateChangeRecord{-7, 4, PartnerState::InTrial, PartnerState::Expired, "r"}));

    PartnerStateTransitionInfo transition;
    // Only Action is given, so OldState and NewState stay not present.
    PartnerStateTransitionInfoJson::Read(Parse(R"({"Action":"Deactivate"})"), transition);
    EXPECT_EQ(transition.Action.Value(), PartnerAction::Deactivate);
    EXPECT_FALSE(transition.OldState.IsPresent());
    EXPECT_FALSE(transition.NewState.IsPresent());

    RemovedPartnerInfo removed;
    RemovedPartnerInfoJson::Read(Parse(R"({"Info":{"Id":8},"RemovalTimestamp":1000,"IsReal":true})"), removed);
    EXPECT_TRUE(removed.IsReal);
    EXPECT_EQ(removed.RemovalTimestamp, UnixTime::FromSeconds(1000));

    PartnerUsersLoginInfo logins;
    PartnerUsersLoginInfoJson::Read(Parse(R"({"FirstLoginTime":1,"LastLoginTime":2,"PartnerId":9})"), logins);
    EXPECT_EQ(logins.LastLoginTime, UnixTime::FromSeconds(2));
    EXPECT_EQ(PartnerActionNames().ToString(PartnerAction::Expire), "Expire");
}

TEST(ContactFormsTest, PersonsAndNotes) {
    ContactPersonInfo person;
    // Types are written as names in set order, AuthorizedSigner before Sales.
    person.Types = ContactPersonTypeSet().Set(ContactPersonTypes::Sales).Set(ContactPersonTypes::AuthorizedSigner);
    person.LastName = std::string("Lie");
    const std::string text = Written(person, ContactPersonInfoJson::Write);
    EXPECT_EQ(text, R"({"LastName":"Lie","Types":["AuthorizedSigner","Sales"]})");
    ContactPersonInfo back;
    ContactPersonInfoJson::Read(Parse(text), back);
    EXPECT_EQ(back, person);
    // An empty person is written as null.
    EXPECT_EQ(Written(ContactPersonInfo(), ContactPersonInfoJson::Write), "null");
    // This check only needs the key prefix to appear somewhere in the message, not to start it.
    EXPECT_NE(testsupport::ErrorText([&] {
                  ContactPersonInfoJson::Read(Parse(R"({"Types":["Count"]})"), back);
              }).find(R"(JsonRpc: Key "Types" was not parsed: )"),
              std::string::npos);

    Json::Value types;
    // An empty type set writes null.
    WriteContactPersonTypes(ContactPersonTypeSet(), types);
    EXPECT_TRUE(types.isNull());
    EXPECT_EQ(PartnerDepthNames().ToString(2), "ImmediateChilrenOnly");

    ContactNoteInfo note;
    note.Details = std::string("called");
    EXPECT_EQ(Written(note, ContactNoteInfoJson::Write), R"({"Details":"called"})");
    ContactNoteInfo read;
    ContactNoteInfoJson::Read(Parse(R"({"StatusOfPlanning":"Done","TypeOfContact":"Contactless","DateTime":-1})"),
                              read);
    EXPECT_EQ(read.StatusOfPlanning.Value(), PlanningStatus::Done);
    // Contactless reads as value 5, compared through int32_t.
    EXPECT_EQ(static_cast<int32_t>(read.TypeOfContact.Value()), 5);
    EXPECT_EQ(read.DateTime.Value(), UnixTime::FromSeconds(-1));

    DetailedContactNoteInfo detailed;
    DetailedContactNoteInfoJson::Read(Parse(R"({"ContactNote":{"Id":2},"AuthorUserName":"u","AuthorPartnerId":5})"),
                                      detailed);
    // The ContactNote key is read into the Note member.
    EXPECT_EQ(detailed.Note.Id.Value(), 2);
    EXPECT_EQ(detailed.AuthorPartnerId, 5);

    LastContactNotes last;
    // Each pair is [key, note]. With key 4 repeated, the first note is kept and the second is
    // dropped, leaving one entry.
    LastContactNotesJson::Read(Parse(R"([[4,{"Details":"first"}],[4,{"Details":"second"}]])"), last);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[4].Details.Value(), "first");
    // A pair without its note throws Wrong array size.
    EXPECT_EQ(testsupport::ErrorText([&] { LastContactNotesJson::Read(Parse(R"([[4]])"), last); }),
              "JsonRpc: Wrong array size");
}

TEST(PartnerSettingsFormsTest, ArchivesPricesAndUrls) {
    ArchiveInfo archive;
    archive.Type = static_cast<ArchiveType::Enum>(1);
    // The explicit length of 6 keeps the bytes after the embedded zero byte.
    archive.Content = std::string("\xff\x00\x01zip", 6);
    const std::string text = Written(archive, ArchiveInfoJson::Write);
    // Content is written as Base64 text.
    EXPECT_EQ(text, R"({"Content":"/wABemlw","Type":"Zip"})");
    ArchiveInfo back;
    ArchiveInfoJson::Read(Parse(text), back);
    EXPECT_EQ(back, archive);
    // A default archive writes empty Content and Undefined Type rather than null.
    EXPECT_EQ(Written(ArchiveInfo(), ArchiveInfoJson::Write), R"({"Content":"","Type":"Undefined"})");
    // A content that is not Base64 is kept as it came.
    ArchiveInfoJson::Read(Parse(R"({"Content":"not base64"})"), back);
    EXPECT_EQ(back.Content, "not base64");

    EndCustomerPriceInfo price;
    EXPECT_EQ(Written(price, EndCustomerPriceInfoJson::Write),
              R"({"CustomerSize":"Undefined","HighThresholdInGb":0,"LowThresholdInGb":0,"PricePerGb":0.0})");
    EndCustomerPriceInfoJson::Read(
        Parse(R"({"CustomerSize":"Medium","LowThresholdInGb":100,"HighThresholdInGb":500,"PricePerGb":0.25})"), price);
    EXPECT_EQ(price, (EndCustomerPriceInfo{EndCustomerSize::Medium, 100, 500, 0.25}));

    PartnerUrlInfo url;
    PartnerUrlInfoJson::Read(Parse(R"({"UrlType":"SharedQuoteModel","Url":"https://x"})"), url);
    EXPECT_EQ(url.UrlType, PartnerUrlType::SharedQuoteModel);
    // Value 0 of the auto-deployment state is written as Disable, and Enable reads as 1.
    EXPECT_EQ(AutoDeploymentPartnerStateNames().ToString(0), "Disable");
    EXPECT_EQ(AutoDeploymentPartnerStateNames().FromString("Enable"), 1);
}

}  // namespace

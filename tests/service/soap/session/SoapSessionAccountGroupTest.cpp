// Account groups, account changes, features and account nodes, each once
// against a canned reply of the fake: the request that went out and the
// record that came back.
#include <gtest/gtest.h>

#include "service/soap/SoapAccountGroupConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

// Adds a helper that builds versioned response elements to the shared session fixture.
class SoapSessionAccountGroupTest : public SoapSessionFixture {
protected:
    // A response element of a versioned namespace, bound where it is used.
    static std::string Versioned(const std::string& version, const std::string& element, const std::string& body) {
        // Dashes become dots for the URN. For example, "13-5-1" gives the prefix mansvc-13-5-1,
        // bound to the mansvc URN ending in 13.5.1. The prefix is declared on the element itself,
        // so the canned reply needs no envelope declaration for it.
        std::string dotted = version;
        for (char& c : dotted) c = c == '-' ? '.' : c;
        const std::string name = "mansvc-" + version + ":" + element;
        return "<" + name + " xmlns:mansvc-" + version + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" + body +
               "</" + name + ">";
    }
};

TEST_F(SoapSessionAccountGroupTest, AccountGroupsEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    const std::string group = "<accountGroupInfo><id>4</id><name>Servers</name><partnerId>12</partnerId>"
                              "</accountGroupInfo>";

    // The id returned is the one read from the reply's <id>, 4.
    CannedReply("AddAccountGroup", Versioned("13-5-1", "AddAccountGroupResponse", "<id>4</id>"));
    AccountGroupInfo added;
    // No Id is set, so the request carries only name and partnerId, as the first expected fragment
    // below shows.
    added.Name = OptionalNonEmptyString("Servers");
    added.PartnerId = 12;
    EXPECT_EQ(4, session->AddAccountGroup(added));

    CannedReply("GetAccountGroup", Versioned("13-5-1", "GetAccountGroupResponse", group));
    const AccountGroupInfo read = session->GetAccountGroup(4);
    EXPECT_EQ(4, read.Id.Value());
    EXPECT_TRUE(read.Name.Value() == std::string("Servers"));
    EXPECT_EQ(12, read.PartnerId.Value());

    CannedReply("ModifyAccountGroup", "<mansvc:EmptyResponse/>");
    session->ModifyAccountGroup(read);
    CannedReply("RemoveAccountGroup", "<mansvc:EmptyResponse/>");
    session->RemoveAccountGroup(4);
    // 'added' still has no Id, and modifying a group without one ends with code 105.
    EXPECT_EQ(105,
              testsupport::ErrorCodeAndText<Exception>([&] { session->ModifyAccountGroup(added); }).first);

    // The first record has only partnerId and the second has no partnerId, so each absent member
    // must read as not present rather than as a default.
    CannedReply("EnumerateAccountGroups",
                Versioned("13-5-1", "EnumerateAccountGroupsResponse",
                          "<accountGroups><accountGroupInfos><partnerId>12</partnerId></accountGroupInfos>"
                          "<accountGroupInfos><id>5</id><name>Desks</name></accountGroupInfos></accountGroups>"));
    auto groups = session->EnumerateAccountGroups(12);
    AccountGroupInfo item;
    ASSERT_TRUE(groups->Next(item));
    EXPECT_FALSE(item.Id.IsPresent());
    EXPECT_FALSE(item.Name.IsPresent());
    ASSERT_TRUE(groups->Next(item));
    EXPECT_EQ(5, item.Id.Value());
    EXPECT_FALSE(item.PartnerId.IsPresent());
    EXPECT_FALSE(groups->Next(item));

    // Each fragment must occur in exactly one request body, so no call went out twice.
    const std::vector<std::string> requests = Requests();
    for (const char* expected : {
             "<accountGroupInfo><name>Servers</name><partnerId>12</partnerId></accountGroupInfo>",
             "GetAccountGroup><request><id>4</id></request>",
             "ModifyAccountGroup><request><accountGroupInfo><id>4</id><name>Servers</name>",
             "RemoveAccountGroup><request><id>4</id></request>",
             "EnumerateAccountGroups><request><partnerId>12</partnerId></request>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
}

TEST_F(SoapSessionAccountGroupTest, AccountChangesAndFeaturesEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());

    CannedReply("ModifyAccountById", "<mansvc:EmptyResponse/>");
    AccountInfo account;
    account.Id = 7;
    // A creation time of 0 is still set and still sent; see the fragment below.
    account.CreationTime = UnixTime::FromSeconds(0);
    account.ExpectedBackupSize = 100;
    // The flag goes out as forceRemoveCustomColumnValuesInOldScope true.
    session->ModifyAccount(account, true);

    CannedReply("RemoveAccountById", "<mansvc:EmptyResponse/>");
    session->RemoveAccount(7);

    // Without an id a change has no target: refused before sending.
    const auto refused =
        testsupport::ErrorCodeAndText<Exception>([&] { session->ModifyAccount(AccountInfo(), false); });
    EXPECT_EQ(105, refused.first);
    EXPECT_EQ("ModifyAccount: the account has no Id.", refused.second);

    // The first pair of a feature wins; the caller's map is replaced.
    CannedReply("GetAccountFeaturesById",
                "<mansvc:GetAccountFeaturesByIdResponse><features>"
                "<pair><first>HistoryLimit</first><second>30</second></pair>"
                "<pair><first>BandwidthThrottling</first><second>1</second></pair>"
                "<pair><first>HistoryLimit</first><second>90</second></pair>"
                "</features></mansvc:GetAccountFeaturesByIdResponse>");
    // Holds an entry for Backup that the reply lacks; the result has no Backup entry, which shows
    // the map was replaced, not merged.
    FeatureMap features{{ProductFeature::Backup, "1"}};
    session->GetAccountFeatures(7, features);
    EXPECT_EQ((FeatureMap{{ProductFeature::BandwidthThrottling, "1"}, {ProductFeature::HistoryLimit, "30"}}),
              features);

    CannedReply("SetAccountFeaturesById", "<mansvc:EmptyResponse/>");
    // The request lists BandwidthThrottling before HistoryLimit, the order of the map rather than
    // the order written here.
    session->SetAccountFeatures(7, {{ProductFeature::HistoryLimit, "5"}, {ProductFeature::BandwidthThrottling, "0"}});

    CannedReply("GetDownloadLinkVerb", "<mansvc:GetDownloadLinkVerbResponse><verb></verb><verbPin>4711</verbPin>"
                                       "</mansvc:GetDownloadLinkVerbResponse>");
    ShortLinkInfo link;
    // Only OsType is set, yet osName and fileExtension still go out as empty elements.
    link.OsType = std::string("windows");
    OptionalValue<std::string> verb;
    OptionalValue<int32_t> pin;
    session->GetDownloadLinkVerb(7, link, verb, pin);
    // An empty <verb> reads as a present, empty string, not as absent.
    EXPECT_TRUE(verb.IsPresent());
    EXPECT_EQ("", verb.Value());
    EXPECT_EQ(4711, pin.Value());

    CannedReply("GetRemoteClientConnectionLocator", "<mansvc:GetRemoteClientConnectionLocatorResponse>"
                                                    "<locator>node-3</locator>"
                                                    "</mansvc:GetRemoteClientConnectionLocatorResponse>");
    EXPECT_EQ("node-3", session->GetRemoteClientConnectionLocator(7));

    const std::vector<std::string> requests = Requests();
    for (const char* expected : {
             // Exactly the members that are set; a creation time of 0 goes out as 0.
             "ModifyAccountById><request><accountInfo><id>7</id><creationTime>",
             "<expectedBackupSize>100</expectedBackupSize></accountInfo>"
             "<forceRemoveCustomColumnValuesInOldScope>true</forceRemoveCustomColumnValuesInOldScope>",
             "RemoveAccountById><request><accountId>7</accountId></request>",
             "GetAccountFeaturesById><request><accountId>7</accountId></request>",
             "<features><pair><first>BandwidthThrottling</first><second>0</second></pair>"
             "<pair><first>HistoryLimit</first><second>5</second></pair></features>",
             "<downloadLinkInfo><osName/><osType>windows</osType><fileExtension/></downloadLinkInfo>",
             "GetRemoteClientConnectionLocator><request><accountId>7</accountId></request>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    // No request of this test holds a <name> element: the account's unset members are left out of
    // ModifyAccountById.
    EXPECT_EQ(0u, CountWith(requests, "<name>"));
}

TEST_F(SoapSessionAccountGroupTest, AccountNodesEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());

    // The reply's id element is spelled 'accounNodeId', and the request below uses the same
    // spelling.
    CannedReply("AddAccountNode", Versioned("17-5-0", "AddAccountNodeResponse", "<accounNodeId>31</accounNodeId>"));
    AccountNodeInfo node;
    // Set, but not sent: the request fragment below carries no id.
    node.Id = 99;
    node.AccountId = 7;
    node.StorageNodeId = 3;
    node.NodeRole = StorageNodeRole::Cabs;
    node.Priority = 2;
    EXPECT_EQ(31, session->AddAccountNode(node));

    CannedReply("RemoveAccountNode", "<mansvc:EmptyResponse/>");
    session->RemoveAccountNode(31);
    CannedReply("RelocateAccountNode", "<mansvc:EmptyResponse/>");
    // Moves account 7 from storage node 3 to node 4, matching the from/to fragment below.
    session->RelocateAccountNode(7, 3, 4);

    // A role the service does not know is refused before sending.
    node.NodeRole = StorageNodeRole::Undefined;
    // An Undefined role ends the add with code 105.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { session->AddAccountNode(node); }).first);

    const std::vector<std::string> requests = Requests();
    for (const char* expected : {
             // No id and no guid: the node's own id is the service's to give, the guid is empty.
             "<accountNodeInfo><accountId>7</accountId><storageNodeId>3</storageNodeId><nodeRole>Cabs</nodeRole>"
             "<isLocked>false</isLocked><priority>2</priority></accountNodeInfo>",
             "RemoveAccountNode><request><accounNodeId>31</accounNodeId></request>",
             "RelocateAccountNode><request><accountId>7</accountId><fromStorageNodeId>3</fromStorageNodeId>"
             "<toStorageNodeId>4</toStorageNodeId></request>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    // Only one request names AddAccountNode, so the refused add never went out.
    EXPECT_EQ(1u, CountWith(requests, "AddAccountNode>"));
}

TEST(SoapAccountGroupConverterTest, EmptyNameReceivedIsRefused) {
    mansvc_13_5_1__AccountGroupInfo wire;
    std::string empty;
    // name is a pointer; pointing it at an empty string gives a name that is present but empty,
    // which the converter refuses with std::system_error.
    wire.name = &empty;
    EXPECT_THROW(AccountGroupInfoFromSoap(wire), std::system_error);
}

class SoapSessionChangingCallTest : public SoapSessionFixture {};

// A call that adds, removes or controls something is sent once: after a
// connection loss that may have followed the sending it fails naming
// itself, though attempts remain.
TEST_F(SoapSessionChangingCallTest, ChangesAreNotSentAgainAfterALostConnection) {
    // Sleeps() records every wait the session asks for; none is expected below.
    ScopedFakeClock clock;
    auto session = NewSession(2, 0, PlainUrl());
    std::string authId;
    UserInfo user;
    // Logged in first, so the dropped connections below hit the changing calls and not the log-in.
    ASSERT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
    AccountGroupInfo group;
    group.Name = OptionalNonEmptyString("Servers");
    AccountInfo account;
    account.Id = 7;
    AccountNodeInfo node;
    node.AccountId = 7;
    node.StorageNodeId = 3;
    ProductInfo product;
    product.Name = OptionalNonEmptyString("Gold");
    // Each call is paired with its operation name as it appears in the request; ModifyAccount,
    // RemoveAccount and the feature call go out as the ById operations.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"ModifyAccountById", [&] { session->ModifyAccount(account, false); }},
        {"RemoveAccountById", [&] { session->RemoveAccount(7); }},
        {"SetAccountFeaturesById", [&] { session->SetAccountFeatures(7, {}); }},
        {"AddAccountGroup", [&] { session->AddAccountGroup(group); }},
        {"RemoveAccountGroup", [&] { session->RemoveAccountGroup(4); }},
        {"AddAccountNode", [&] { session->AddAccountNode(node); }},
        {"RelocateAccountNode", [&] { session->RelocateAccountNode(7, 3, 4); }},
        {"AddRootJob", [&] { session->AddRootJob(12, JobSpecification(), 4); }},
        {"ControlJob", [&] { session->ControlJob(70, JobControlAction::Approve); }},
        {"AddProduct", [&] { session->AddProduct(product); }},
        {"RemoveProduct", [&] { session->RemoveProduct(5); }},
        {"SetPartnerWebBranding", [&] { session->SetPartnerWebBranding(12, ArchiveInfo()); }},
    };
    for (const auto& [operation, change] : changes) {
        // Makes the fake drop the connection on this operation's request before the call is made.
        AddRule(operation + "*1=drop");
        const auto failure = testsupport::ErrorCodeAndText<Exception>(change);
        // Code 206, with the message naming the session's method for that operation.
        EXPECT_EQ(206, failure.first) << operation;
        EXPECT_NE(std::string::npos, failure.second.find("SoapManagementServiceSession::" + operation))
            << failure.second;
    }
    // No wait was asked for, so no attempt was ever scheduled again.
    EXPECT_TRUE(clock.Sleeps().empty());
    const std::vector<std::string> requests = Requests();
    for (const auto& [operation, change] : changes) {
        // The leading colon matches the qualified request element; each operation must appear in
        // exactly one request despite the retries left.
        EXPECT_EQ(1u, CountWith(requests, ":" + operation + ">")) << operation;
    }
}

}  // namespace

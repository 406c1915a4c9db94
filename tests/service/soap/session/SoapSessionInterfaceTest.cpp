/*
 * Checks how the session object stands behind its many service interfaces. Each Get*Service
 * accessor must return the session itself, converted to that group's interface. Deleting the
 * session through any of 23 base interfaces must run its most-derived destructor exactly once,
 * which a counting subclass observes. Operations not offered over SOAP must throw code 1200 with
 * their qualified name before any request reaches the fixture's fake.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/soap/SoapManagementServiceSession.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds no members; the tests use SoapSessionFixture's NewSession and Requests.
class SoapSessionInterfaceTest : public SoapSessionFixture {};

// Counts its own destructions, so a deletion through a base can be seen.
class CountedSession : public SoapManagementServiceSession {
public:
    // Builds the base with fixed arguments and keeps a reference to the caller's counter. The test
    // only constructs and deletes it, never calling an operation.
    CountedSession(int& destroyed)
        : SoapManagementServiceSession("http://127.0.0.1:1/manserv", "Quindle", [] {}, 0, BrandingIdentityPair(),
                                       SessionOptions(), 0, false),
          m_destroyed(destroyed) {}
    // Runs only if deletion through a base reaches this destructor, so the counter records whether
    // the base's destructor dispatched here.
    ~CountedSession() override { ++m_destroyed; }

private:
    // Refers to the caller's int, which must outlive the object. In the test it is a loop local,
    // and the delete happens within the same iteration.
    int& m_destroyed;
};

// With several bases, each interface pointer may have its own address. Comparing against
// static_cast therefore shows that each accessor returns this very object's subobject for that
// interface.
TEST_F(SoapSessionInterfaceTest, AccessorsReturnTheSessionItselfSeenThroughTheirGroup) {
    // Retry count 0, with the other arguments left to NewSession's defaults.
    auto owned = NewSession(0);
    ISoapManagementServiceSession& session = *owned;
    EXPECT_EQ(static_cast<IAccountService*>(&session), session.GetAccountService());
    EXPECT_EQ(static_cast<ICustomColumnService*>(&session), session.GetCustomColumnService());
    EXPECT_EQ(static_cast<ILocationService*>(&session), session.GetLocationService());
    EXPECT_EQ(static_cast<IPartnerService*>(&session), session.GetPartnerService());
    EXPECT_EQ(static_cast<IProductService*>(&session), session.GetProductService());
    EXPECT_EQ(static_cast<IStorageService*>(&session), session.GetStorageService());
    EXPECT_EQ(static_cast<IUserService*>(&session), session.GetUserService());
    EXPECT_EQ(static_cast<IJobService*>(&session), session.GetJobService());
    EXPECT_EQ(static_cast<IContactNoteService*>(&session), session.GetContactNoteService());
    EXPECT_EQ(static_cast<IAuditService*>(&session), session.GetAuditService());
    EXPECT_EQ(static_cast<IRemoteInstallationService*>(&session), session.GetRemoteInstallationService());
    EXPECT_EQ(static_cast<IPartnerStatisticsService*>(&session), session.GetPartnerStatisticsService());
    EXPECT_EQ(static_cast<INotificationService*>(&session), session.GetNotificationService());
    EXPECT_EQ(static_cast<IStatisticsService*>(&session), session.GetStatisticsService());
    EXPECT_EQ(static_cast<IReportService*>(&session), session.GetReportService());
    EXPECT_EQ(static_cast<IDetalizationService*>(&session), session.GetDetalizationService());
}

TEST_F(SoapSessionInterfaceTest, DeletingThroughAnyGroupDestroysTheSessionOnce) {
    using Release = std::function<void(CountedSession*)>;
    // One release per base interface. Deleting through a base whose destructor is not virtual is
    // undefined behaviour, and the count of 1 shows the whole object was destroyed.
    const std::vector<Release> releases = {
        [](CountedSession* s) { delete static_cast<ISessionLogin*>(s); },
        [](CountedSession* s) { delete static_cast<IDoubleCheckService*>(s); },
        [](CountedSession* s) { delete static_cast<IAccountService*>(s); },
        [](CountedSession* s) { delete static_cast<ICustomColumnService*>(s); },
        [](CountedSession* s) { delete static_cast<ILocationService*>(s); },
        [](CountedSession* s) { delete static_cast<IPartnerService*>(s); },
        [](CountedSession* s) { delete static_cast<IContactPersonService*>(s); },
        [](CountedSession* s) { delete static_cast<IPartnerBrandingService*>(s); },
        [](CountedSession* s) { delete static_cast<IPartnerPropertiesService*>(s); },
        [](CountedSession* s) { delete static_cast<IContactNoteService*>(s); },
        [](CountedSession* s) { delete static_cast<IAutoDeploymentService*>(s); },
        [](CountedSession* s) { delete static_cast<IProductService*>(s); },
        [](CountedSession* s) { delete static_cast<IUserService*>(s); },
        [](CountedSession* s) { delete static_cast<IStatisticsService*>(s); },
        [](CountedSession* s) { delete static_cast<INotificationService*>(s); },
        [](CountedSession* s) { delete static_cast<IStorageService*>(s); },
        [](CountedSession* s) { delete static_cast<IReportService*>(s); },
        [](CountedSession* s) { delete static_cast<IJobService*>(s); },
        [](CountedSession* s) { delete static_cast<IAccountGroupService*>(s); },
        [](CountedSession* s) { delete static_cast<IAuditService*>(s); },
        [](CountedSession* s) { delete static_cast<IRemoteInstallationService*>(s); },
        [](CountedSession* s) { delete static_cast<IPartnerStatisticsService*>(s); },
        [](CountedSession* s) { delete static_cast<IDetalizationService*>(s); },
    };
    // Pins the list at 23 entries, so a base dropped from or added to the list is noticed.
    ASSERT_EQ(23u, releases.size());
    for (size_t i = 0; i < releases.size(); ++i) {
        // A fresh counter for each base, so one release cannot hide another's missing or extra
        // destruction.
        int destroyed = 0;
        releases[i](new CountedSession(destroyed));
        // Names the failing base by its 1-based position in the list.
        EXPECT_EQ(1, destroyed) << "base " << i + 1;
    }
}

// Operations the service does not offer over SOAP refuse before anything
// leaves, naming themselves.
TEST_F(SoapSessionInterfaceTest, OperationsNotOfferedNameThemselvesAndSendNothing) {
    auto session = NewSession(0, 0, PlainUrl());
    // Out-parameters some refused signatures need; they are never filled.
    AccountStorageInfo accountStorage;
    CommonStatisticsEntry entry;
    ProductInfo product;
    // Each call is paired with the name its failure text must carry.
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"GetAutoDeployCommandLine", [&] { session->GetAutoDeployCommandLine(1, OptionalNonEmptyString()); }},
        {"GetAccountInfoByIdWithRemoved", [&] { session->GetAccountInfoByIdWithRemoved(1); }},
        {"GetAccountInfoByToken", [&] { session->GetAccountInfoByToken("token", accountStorage); }},
        {"GetAccountId", [&] { session->GetAccountId("name", "password"); }},
        {"EnumerateAccounts", [&] { session->EnumerateAccounts(1); }},
        {"GenerateReinstallationPassphrase", [&] { session->GenerateReinstallationPassphrase(1); }},
        {"GetAccountNodeInfo", [&] { session->GetAccountNodeInfo(1); }},
        {"GetAccountNodeInfoByGuid", [&] { session->GetAccountNodeInfoByGuid("guid"); }},
        {"EnumerateAccountNodesByAccountId", [&] { session->EnumerateAccountNodesByAccountId(1); }},
        {"EnumerateEverHostedAccounts", [&] { session->EnumerateEverHostedAccounts(1); }},
        {"AddStatisticsHistoryAggregate", [&] { session->AddStatisticsHistoryAggregate({}); }},
        {"DeleteStatisticsHistoryAggregate", [&] { session->DeleteStatisticsHistoryAggregate(1); }},
        {"GetCommonStatisticsByToken", [&] { session->GetCommonStatisticsByToken("token", entry, nullptr); }},
        {"EnumerateIndicativeInfos", [&] { session->EnumerateIndicativeInfos({1}, "2026-12"); }},
        {"EnumerateSoftwareOnlyAncestralPartnersStorages",
         [&] { session->EnumerateSoftwareOnlyAncestralPartnersStorages(1); }},
        {"EnumerateAllStorageNodes", [&] { session->EnumerateAllStorageNodes(); }},
        {"EnumerateJobsByParentId", [&] { session->EnumerateJobsByParentId(1, true); }},
        {"EnumerateJobsByIds", [&] { session->EnumerateJobsByIds({1, 2}); }},
        {"FindProductByName", [&] { session->FindProductByName(1, "name", product); }},
        {"GetAutoDeploymentPartnerState", [&] { session->GetAutoDeploymentPartnerState(1); }},
        {"GetAmazonEndpointForEmail", [&] { session->GetAmazonEndpointForEmail("a@example.com"); }},
        {"GetLocationInfo", [&] { session->GetLocationInfo(1); }},
        {"GetJobById", [&] { session->GetJobById(1); }},
        {"GetProductInfoWithExtraFeatures", [&] { session->GetProductInfoWithExtraFeatures(1, false); }},
        {"GetStorageInfoByName", [&] { session->GetStorageInfoByName(1, "name"); }},
        {"GetStorageNodeInfoByName", [&] { session->GetStorageNodeInfoByName(1, "name"); }},
        {"GetStorageNodeUpdateInfo", [&] { session->GetStorageNodeUpdateInfo(1); }},
        {"IsAutoDeploymentAllowedForPartner", [&] { session->IsAutoDeploymentAllowedForPartner(1); }},
        {"IsSimsPluginEnabled", [&] { session->IsSimsPluginEnabled(1); }},
        {"IsSimsPluginEnabledForAnyChild", [&] { session->IsSimsPluginEnabledForAnyChild(1); }},
        {"ModifyAccountsBatch", [&] { session->ModifyAccountsBatch({1}, AccountInfo()); }},
        {"ModifyAutoDeploymentPartnerState", [&] { session->ModifyAutoDeploymentPartnerState(1, 1); }},
        {"ModifyStorage", [&] { session->ModifyStorage(1, StorageInfo()); }},
        {"RelocateAccountNodeByToken", [&] { session->RelocateAccountNodeByToken("token", 1, 2); }},
        {"RemoveStorageNode", [&] { session->RemoveStorageNode(1); }},
        {"ReportStorageNodeEnvironment", [&] { session->ReportStorageNodeEnvironment({}); }},
        {"ReserveStorageOnAccountNode", [&] { session->ReserveStorageOnAccountNode("guid", 1); }},
        {"ReturnAccountToHomeLocation", [&] { session->ReturnAccountToHomeLocation(1); }},
        {"UpdateStatistics",
         [&] { session->UpdateStatistics("token", "installation", entry, StatisticsValues(), {}, {}, {}, {}); }},
    };
    for (const auto& [name, action] : refused) {
        const auto failure = testsupport::ErrorCodeAndText<Exception>(action);
        // Every refusal uses code 1200, and its text is exactly the qualified operation name, with
        // nothing after it.
        EXPECT_EQ(1200, failure.first) << name;
        EXPECT_EQ("SoapManagementServiceSession::" + name, failure.second);
    }
    // Nothing reached the fake, so each refusal happened before a request was built or sent.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace

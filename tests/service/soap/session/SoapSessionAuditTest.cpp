// The audit trail, the update-package versions and the branding archives,
// each operation once against a canned reply of the fake.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapAuditConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

class SoapSessionAuditTest : public SoapSessionFixture {
protected:
    // Wraps body in an element whose prefix keeps the dashed version, with a matching namespace
    // declaration. For ("14-0-0", "X", "b") it yields <mansvc-14-0-0:X
    // xmlns:mansvc-14-0-0="…:14.0.0">b</mansvc-14-0-0:X>.
    static std::string Versioned(const std::string& version, const std::string& element, const std::string& body) {
        std::string dotted = version;
        // The namespace URN spells the version with dots, while the prefix spells it with dashes.
        for (char& c : dotted) c = c == '-' ? '.' : c;
        const std::string name = "mansvc-" + version + ":" + element;
        return "<" + name + " xmlns:mansvc-" + version + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" + body +
               "</" + name + ">";
    }
};

TEST_F(SoapSessionAuditTest, AuditActionsAndTypesEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("EnumerateAuditActions",
                Versioned("14-0-0", "EnumerateAuditActionsResponse",
                          "<auditActions><array><timestamp>2023-11-14T22:13:20Z</timestamp><entity>115</entity>"
                          "<entityPartnerId>3</entityPartnerId><partnerId>12</partnerId>"
                          "<entityPartnerName>Acme</entityPartnerName><userId>12</userId><userName>admin</userName>"
                          "<operation>1</operation><result>Restricted</result><entityName>Storage</entityName>"
                          "<operationName>Add</operationName><resultName>Restricted</resultName>"
                          "<errorCode>401</errorCode><details>no right</details></array></auditActions>"));
    AuditActionInfo filter;
    filter.UserId = 12;
    auto actions = session->EnumerateAuditActions(filter, UnixTime::FromSeconds(1600000000),
                                                  UnixTime::FromSeconds(1700000000), 0, true, false);
    AuditActionInfo action;
    ASSERT_TRUE(actions->Next(action));
    // The reply's timestamp parses back to the same 1700000000 seconds that were passed as the
    // period's end.
    EXPECT_EQ(1700000000, action.Timestamp.Seconds());
    EXPECT_EQ(AuditActionEntity::Storage, action.Entity);
    EXPECT_EQ(3, action.EntityPartnerId);
    EXPECT_EQ(AuditActionOperation::Add, action.Operation);
    EXPECT_EQ(AuditActionResult::Restricted, action.Result);
    EXPECT_EQ(401, action.ErrorCode);
    EXPECT_EQ("no right", action.Details);
    EXPECT_EQ("Acme", action.EntityPartnerName);
    EXPECT_EQ("admin", action.UserName);
    EXPECT_EQ("Storage", action.EntityName);
    EXPECT_EQ("Add", action.OperationName);
    EXPECT_EQ("Restricted", action.ResultName);
    // The canned array has a single element, so the second Next reports the end.
    EXPECT_FALSE(actions->Next(action));

    // One id-and-name body is shared by all three type lists, so each list must read back as {1,
    // "Account"}.
    const std::string types = "<id>1</id><name>Account</name>";
    CannedReply("EnumerateAuditActionEntityTypes",
                Versioned("13-5-1", "EnumerateAuditActionEntityTypesResponse",
                          "<auditActionEntityTypes><AuditActionEntityTypeInfos>" + types +
                              "</AuditActionEntityTypeInfos></auditActionEntityTypes>"));
    CannedReply("EnumerateAuditActionOperationTypes",
                Versioned("13-5-1", "EnumerateAuditActionOperationTypesResponse",
                          "<auditActionOperationTypes><AuditActionOperationTypeInfos>" + types +
                              "</AuditActionOperationTypeInfos></auditActionOperationTypes>"));
    CannedReply("EnumerateAuditActionResultTypes",
                Versioned("13-5-1", "EnumerateAuditActionResultTypesResponse",
                          "<auditActionResultTypes><AuditActionResultTypeInfos>" + types +
                              "</AuditActionResultTypeInfos></auditActionResultTypes>"));
    AuditActionEntityTypeInfo entity;
    ASSERT_TRUE(session->EnumerateAuditActionEntityTypes()->Next(entity));
    EXPECT_EQ((AuditActionEntityTypeInfo{1, "Account"}), entity);
    AuditActionOperationTypeInfo operation;
    ASSERT_TRUE(session->EnumerateAuditActionOperationTypes()->Next(operation));
    EXPECT_EQ((AuditActionOperationTypeInfo{1, "Account"}), operation);
    AuditActionResultTypeInfo result;
    ASSERT_TRUE(session->EnumerateAuditActionResultTypes()->Next(result));
    EXPECT_EQ((AuditActionResultTypeInfo{1, "Account"}), result);

    const std::vector<std::string> requests = Requests();
    // Only the ids that are not 0; details, period, limit and both flags always.
    EXPECT_EQ(1u, CountWith(requests,
                            "EnumerateAuditActions><request><userId>12</userId>"
                            "<from>2020-09-13T12:26:40Z</from><to>2023-11-14T22:13:20Z</to>"
                            "<details/><reverseOrder>false</reverseOrder>"
                            "<countLimit>0</countLimit><includeAllSubPartners>true"
                            "</includeAllSubPartners></request>"));
    // The entity-type call takes no arguments and sends an empty request element.
    EXPECT_EQ(1u, CountWith(requests, "EnumerateAuditActionEntityTypes><request></request>"));
    EXPECT_EQ(1u, CountWith(requests, "EnumerateAuditActionResultTypes>"));
}

TEST_F(SoapSessionAuditTest, VersionsAndBrandingEachOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("EnumerateAllowedUpdatePackageVersions",
                "<mansvc:EnumerateAllowedUpdatePackageVersionsResponse><versions><string>19.3.0.19072</string>"
                "<string>latest</string><string>20.1.0.1</string></versions>"
                "</mansvc:EnumerateAllowedUpdatePackageVersionsResponse>");
    auto versions = session->EnumerateAllowedUpdatePackageVersions(12);
    Version version;
    ASSERT_TRUE(versions->Next(version));
    EXPECT_EQ(19, version.Major);
    ASSERT_TRUE(versions->Next(version));
    // The "latest" entry is not rejected. It reads back as a default-constructed Version, between
    // the two numbered ones.
    EXPECT_EQ(Version(), version);
    ASSERT_TRUE(versions->Next(version));
    EXPECT_EQ(20, version.Major);
    EXPECT_FALSE(versions->Next(version));

    // "emlw" is Base64 of "zip"; a content that is not Base64 is kept as received.
    CannedReply("GetPartnerBranding", Versioned("14-0-0", "GetPartnerBrandingResponse",
                                                "<brandingArchive><type>Zip</type><content>emlw</content>"
                                                "</brandingArchive>"));
    // The web-branding reply is built with the GetPartnerBrandingResponse element name, and the
    // call accepts it.
    CannedReply("GetPartnerWebBranding", Versioned("14-0-0", "GetPartnerBrandingResponse",
                                                   "<brandingArchive><type>Zip</type><content>not base64!</content>"
                                                   "</brandingArchive>"));
    // One archive is reused for both reads, so the second read must replace both the type and the
    // content.
    ArchiveInfo archive;
    session->GetPartnerBranding(12, archive);
    EXPECT_EQ((ArchiveInfo{ArchiveType::Zip, "zip"}), archive);
    session->GetPartnerWebBranding(12, archive);
    EXPECT_EQ((ArchiveInfo{ArchiveType::Zip, "not base64!"}), archive);

    CannedReply("SetPartnerBranding", "<mansvc:SetPartnerBrandingResponse/>");
    CannedReply("SetPartnerWebBranding", "<mansvc:SetPartnerBrandingResponse/>");
    session->SetPartnerBranding(12, ArchiveInfo{ArchiveType::Zip, "zip"});
    // An Undefined type with empty content is accepted and sent as Undefined.
    session->SetPartnerWebBranding(12, ArchiveInfo{ArchiveType::Undefined, ""});
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->SetPartnerBranding(12, ArchiveInfo{static_cast<ArchiveType::Enum>(2), ""});
                   }).first);

    const std::vector<std::string> requests = Requests();
    // Each fragment must appear in exactly one request. The streamed fragment names the one that
    // failed.
    for (const char* expected : {
             "EnumerateAllowedUpdatePackageVersions><request><partnerId>12</partnerId></request>",
             "GetPartnerBranding><request><partnerId>12</partnerId></request>",
             "GetPartnerWebBranding><request><partnerId>12</partnerId></request>",
             "SetPartnerBranding><request><partnerId>12</partnerId><brandingArchive><type>Zip</type>"
             "<content>emlw</content></brandingArchive></request>",
             "SetPartnerWebBranding><request><partnerId>12</partnerId><brandingArchive><type>Undefined</type>",
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    EXPECT_EQ(1u, CountWith(requests, "SetPartnerBranding>"));
}

TEST(SoapAuditConverterTest, OutOfRangeEnumerationsAreRefused) {
    for (const int value : {-1, 0, 2, 3}) {
        // Adds the loop value to any failure report, since the four values share these
        // expectations.
        SCOPED_TRACE(value);
        mansvc_14_0_0__AuditActionInfo action;
        // memcpy writes raw integers into the enumeration field, so values outside the enumeration
        // can be placed without a cast.
        std::memcpy(&action.result, &value, sizeof value);
        // A call that throws nothing yields code 0. The result field accepts 0 to 2, so -1 and 3
        // fail with 105.
        EXPECT_EQ(value >= 0 && value <= 2 ? 0 : 105,
                  testsupport::ErrorCodeAndText<Exception>([&] { AuditActionInfoFromSoap(action); }).first);
        mansvc__ArchiveInfo archive;
        std::memcpy(&archive.type, &value, sizeof value);
        // The archive type accepts only 0 and 1, so 2 also fails here, unlike with the audit
        // result.
        EXPECT_EQ(value >= 0 && value <= 1 ? 0 : 105,
                  testsupport::ErrorCodeAndText<Exception>([&] { ArchiveInfoFromSoap(archive); }).first);
    }
}

}  // namespace

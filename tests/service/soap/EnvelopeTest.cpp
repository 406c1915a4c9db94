// The requests the client sends, byte for byte, against envelopes written
// by hand: the XML declaration and line feed, every prefix declared in the
// table's order, unprefixed members without xsi:type, and the quoted
// SOAPAction header.
#include <gtest/gtest.h>

#include "service/soap/generated/Namespaces.h"
#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

// The path of this URL becomes the POST target, and the whole URL is also sent as the host member
// in AuthenticateWithApproval.
const char* const kEnvelopeTestUrl = "http://management.test/manserv";

// Every management request must begin with exactly these bytes: the declaration, a line feed, then
// all prefixes in the namespace table's order, even those the body never uses.
const std::string kEnvelopeTestManagementStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope"
    " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:common=\"urn:zorv-com:cloud:common\""
    " xmlns:storsvc=\"http://tempuri.org/storsvc.xsd\""
    " xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\""
    " xmlns:mansvc-13-2-0=\"urn:zorv-com:cloud:mansvc:13.2.0\""
    " xmlns:mansvc-13-2-1=\"urn:zorv-com:cloud:mansvc:13.2.1\""
    " xmlns:mansvc-13-2-2=\"urn:zorv-com:cloud:mansvc:13.2.2\""
    " xmlns:mansvc-13-5-0=\"urn:zorv-com:cloud:mansvc:13.5.0\""
    " xmlns:mansvc-13-5-1=\"urn:zorv-com:cloud:mansvc:13.5.1\""
    " xmlns:mansvc-13-5-2=\"urn:zorv-com:cloud:mansvc:13.5.2\""
    " xmlns:mansvc-14-0-0=\"urn:zorv-com:cloud:mansvc:14.0.0\""
    " xmlns:mansvc-14-1-0=\"urn:zorv-com:cloud:mansvc:14.1.0\""
    " xmlns:mansvc-14-2-1=\"urn:zorv-com:cloud:mansvc:14.2.1\""
    " xmlns:mansvc-15-0-0=\"urn:zorv-com:cloud:mansvc:15.0.0\""
    " xmlns:mansvc-15-0-1=\"urn:zorv-com:cloud:mansvc:15.0.1\""
    " xmlns:mansvc-15-7-0=\"urn:zorv-com:cloud:mansvc:15.7.0\""
    " xmlns:mansvc-15-7-1=\"urn:zorv-com:cloud:mansvc:15.7.1\""
    " xmlns:mansvc-15-11-0=\"urn:zorv-com:cloud:mansvc:15.11.0\""
    " xmlns:mansvc-15-12-0=\"urn:zorv-com:cloud:mansvc:15.12.0\""
    " xmlns:mansvc-16-2-1=\"urn:zorv-com:cloud:mansvc:16.2.1\""
    " xmlns:mansvc-16-3-0=\"urn:zorv-com:cloud:mansvc:16.3.0\""
    " xmlns:mansvc-16-3-1=\"urn:zorv-com:cloud:mansvc:16.3.1\""
    " xmlns:mansvc-16-4-0=\"urn:zorv-com:cloud:mansvc:16.4.0\""
    " xmlns:mansvc-16-4-1=\"urn:zorv-com:cloud:mansvc:16.4.1\""
    " xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\""
    " xmlns:mansvc-16-9-0=\"urn:zorv-com:cloud:mansvc:16.9.0\""
    " xmlns:mansvc-17-5-0=\"urn:zorv-com:cloud:mansvc:17.5.0\">";

// The runtime ends the envelope with a line break.
const std::string kEnvelopeTestEnd = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";

// A proxy whose context is set up as the session's proxy factory sets it
// up (UTF-8 texts, keep-alive), talking over an in-process wire.
class EnvelopeTest : public ::testing::Test {
protected:
    // The mode matches the one the session's factory sets. A default empty reply is queued so a
    // test that sets no reply of its own still gets a reply it can parse.
    EnvelopeTest() : m_wire(m_proxy.soap) {
        soap_set_mode(m_proxy.soap, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
        m_wire.ReplyWith(ManagementReply("<mansvc:EmptyResponse/>"));
    }

    // The header is allocated in the proxy's own context and the visa is written as common:visa.
    // Without this call no SOAP-ENV:Header element is sent at all, as LoginWithoutVisa shows.
    void SetVisa(const std::string& visa) {
        m_proxy.soap->header = soap_new_SOAP_ENV__Header(m_proxy.soap);
        m_proxy.soap->header->common__visa = visa;
    }

    ManagementServiceProxy m_proxy{kEnvelopeTestUrl};
    SoapWire m_wire;
};

// The texts hold &, < and >, which must come out as entities. The operation element carries the
// newest version prefix even though the request type is unversioned.
TEST_F(EnvelopeTest, LoginWithoutVisa) {
    mansvc__LoginRequest request;
    request.partnerName = "Acme & Sons";
    request.userName = "admin";
    request.password = "p<w>d";
    mansvc__EmptyResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.Login(&request, response));

    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Body><mansvc-17-5-0:Login><request>"
                  "<partnerName>Acme &amp; Sons</partnerName><userName>admin</userName>"
                  "<password>p&lt;w&gt;d</password>"
                  "</request></mansvc-17-5-0:Login>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());
    // The SOAPAction value keeps its surrounding double quotes.
    EXPECT_EQ("\"urn:zorv-com:cloud:mansvc:17.5.0/Login\"", m_wire.SentHeader("SOAPAction"));
    EXPECT_EQ("text/xml; charset=utf-8", m_wire.SentHeader("Content-Type"));
    // A result of 0 from find means the request line with the URL's path starts the message.
    EXPECT_EQ(0u, m_wire.Sent().find("POST /manserv HTTP/1.1\r\n"));
}

// Nested applicationInfo and the approvalInfo pointer are written in member order. The canned
// reply checks that the stage text decodes back to its enumerator.
TEST_F(EnvelopeTest, AuthenticateWithApproval) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:AuthenticateResponse><authenticationStage>NotStarted</authenticationStage>"
        "<authId></authId></mansvc:AuthenticateResponse>"));
    mansvc__DoubleCkeckedApprovalInfo approval;
    approval.message = "Do you want to give an access?";
    mansvc__AuthenticateRequest request;
    request.partnerName = "Acme";
    request.userName = "admin";
    request.password = "secret";
    request.applicationInfo.name = "Quindle";
    request.applicationInfo.version = "17.5.0";
    request.approvalInfo = &approval;
    request.host = kEnvelopeTestUrl;
    mansvc__AuthenticateResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.Authenticate(&request, response));

    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Body><mansvc-17-5-0:Authenticate><request>"
                  "<partnerName>Acme</partnerName><userName>admin</userName>"
                  "<password>secret</password>"
                  "<applicationInfo><name>Quindle</name><version>17.5.0</version></applicationInfo>"
                  "<approvalInfo><message>Do you want to give an access?</message></approvalInfo>"
                  "<host>http://management.test/manserv</host>"
                  "</request></mansvc-17-5-0:Authenticate>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());
    EXPECT_EQ(mansvc__AuthenticationStage__NotStarted, response.authenticationStage);
}

// Optional members are pointers. Only name and expectedBackupSize are set, and the others, left
// null, produce no element. The visa header comes before the body.
TEST_F(EnvelopeTest, AddAccountCarriesVisaAndOnlySetNillableMembers) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:AddAccountResponse><accountId>77</accountId></mansvc:AddAccountResponse>"));
    SetVisa("12-3-4-0-99-a-b-c-d-e");
    std::string name = "backup-01";
    common__Size size = 1048576;
    mansvc_15_7_1__AddAccountRequest request;
    request.name = &name;
    request.partnerId = 12;
    request.productId = 5;
    request.locationId = 1;
    request.expectedBackupSize = &size;
    mansvc__AddAccountResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.AddAccount(&request, response));

    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Header><common:visa>12-3-4-0-99-a-b-c-d-e</common:visa></SOAP-ENV:Header>"
                  "<SOAP-ENV:Body><mansvc-17-5-0:AddAccount><request>"
                  "<name>backup-01</name><partnerId>12</partnerId><productId>5</productId>"
                  "<locationId>1</locationId><expectedBackupSize>1048576</expectedBackupSize>"
                  "</request></mansvc-17-5-0:AddAccount>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());
    EXPECT_EQ(77, response.accountId);
}

// Plain string members that are left empty (path, gatewayHost, httpGatewayHost) are still written,
// as self-closing elements.
TEST_F(EnvelopeTest, AddStorageNodeWritesEmptyOptionalTexts) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:AddStorageNodeResponse><storageNodeId>9</storageNodeId></mansvc:AddStorageNodeResponse>"));
    mansvc_13_5_2__AddStorageNodeRequest request;
    request.name = "node-a";
    request.storageId = 0;  // sent unchanged: only a reader refuses ids below 1
    request.family = "cabinet";
    request.user = "webdav";
    request.password = "pw";
    request.host = "node-a.test:443";
    mansvc__AddStorageNodeResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.AddStorageNode(&request, response));

    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Body><mansvc-17-5-0:AddStorageNode><request>"
                  "<name>node-a</name><storageId>0</storageId><family>cabinet</family>"
                  "<user>webdav</user><password>pw</password><host>node-a.test:443</host>"
                  "<path/><gatewayHost/><httpGatewayHost/>"
                  "</request></mansvc-17-5-0:AddStorageNode>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());
    EXPECT_EQ("\"urn:zorv-com:cloud:mansvc:17.5.0/AddStorageNode\"", m_wire.SentHeader("SOAPAction"));
}

// The partner request shows a boolean written as true. The second call passes a null request, and
// the operation element is then written as an empty open/close pair with no request child.
TEST_F(EnvelopeTest, EnumeratePartnersAndAnEmptyPayload) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc-16-9-0:EnumeratePartnersResponse><partners/></mansvc-16-9-0:EnumeratePartnersResponse>"));
    mansvc_13_2_0__EnumeratePartnersRequest request;
    request.parentPartnerId = 12;
    request.fetchRecursively = true;
    mansvc_16_9_0__EnumeratePartnersResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.EnumeratePartners(&request, response));
    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Body><mansvc-17-5-0:EnumeratePartners><request>"
                  "<parentPartnerId>12</parentPartnerId><fetchRecursively>true</fetchRecursively>"
                  "</request></mansvc-17-5-0:EnumeratePartners>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());

    // Clearing the sent bytes leaves only the EnumerateLocations envelope for the second
    // comparison.
    m_wire.ClearSent();
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:EnumerateLocationsResponse><locations/></mansvc:EnumerateLocationsResponse>"));
    mansvc__EnumerateLocationsResponse locations;
    ASSERT_EQ(SOAP_OK, m_proxy.EnumerateLocations(nullptr, locations));
    EXPECT_EQ(kEnvelopeTestManagementStart +
                  "<SOAP-ENV:Body><mansvc-17-5-0:EnumerateLocations></mansvc-17-5-0:EnumerateLocations>" +
                  kEnvelopeTestEnd,
              m_wire.SentBody());
}

// Only the query substring is checked. Unset members still appear: filter and orderBy as
// self-closing elements, columns and totals as empty pairs, and startRecordNumber as 0. On failure
// the full body is printed.
TEST_F(EnvelopeTest, StatisticsQueryWritesItsEmptyOptionalMembers) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc-16-7-1:EnumerateAccountStatisticsResponse><totalStatistics><totalStatisticsInfoItem/>"
        "</totalStatistics></mansvc-16-7-1:EnumerateAccountStatisticsResponse>"));
    mansvc_15_0_0__EnumerateAccountStatisticsRequest request;
    request.query.partnerId = 12;
    request.query.selectionMode = mansvc_15_0_0__AccountStatisticsSelectionMode__Merged;
    request.query.recordsCount = 100;
    mansvc_16_7_1__EnumerateAccountStatisticsResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.EnumerateAccountStatistics(&request, response));
    EXPECT_NE(std::string::npos,
              m_wire.SentBody().find("<query><partnerId>12</partnerId><filter/><selectionMode>Merged</selectionMode>"
                                     "<startRecordNumber>0</startRecordNumber><recordsCount>100</recordsCount>"
                                     "<orderBy/><columns></columns><totals></totals></query>"))
        << m_wire.SentBody();
}

// The reporting proxy's envelope declares only the four standard prefixes plus common and an
// unversioned repsvc. Its request wrapper starts with a lower-case letter, and the empty
// parameters member is still written.
TEST(ReportingEnvelopeTest, SendAccountCommandDeclaresSixPrefixes) {
    ReportingServiceProxy proxy("http://reporting.test/repserv");
    soap_set_mode(proxy.soap, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    SoapWire wire(proxy.soap);
    wire.ReplyWith(ManagementReply(
        "<repsvc:SendAccountCommandResponse><operationResult/></repsvc:SendAccountCommandResponse>"));
    repsvc__SendAccountCommandRequest request;
    request.account = "acct";
    request.token = "tok";
    request.command = "force commit backup register";
    repsvc__SendAccountCommandResponse response;
    ASSERT_EQ(SOAP_OK, proxy.SendAccountCommand(&request, response));

    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<SOAP-ENV:Envelope"
              " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
              " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
              " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
              " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
              " xmlns:common=\"urn:zorv-com:cloud:common\""
              " xmlns:repsvc=\"urn:zorv-com:cloud:repsvc\">"
              "<SOAP-ENV:Body><repsvc:SendAccountCommand><sendAccountCommandRequest>"
              "<account>acct</account><token>tok</token>"
              "<command>force commit backup register</command><parameters/>"
              "</sendAccountCommandRequest></repsvc:SendAccountCommand>"
              "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n",
              wire.SentBody());
    EXPECT_EQ("\"urn:zorv-com:cloud:repsvc/SendAccountCommand\"", wire.SentHeader("SOAPAction"));
}

// No mode is set here. Only the wrapper element's name is checked, which for this operation starts
// with a capital letter, unlike SendAccountCommand's.
TEST(ReportingEnvelopeTest, RemovedBackupFilesMemberStartsWithACapital) {
    ReportingServiceProxy proxy("http://reporting.test/repserv");
    SoapWire wire(proxy.soap);
    wire.ReplyWith(ManagementReply(
        "<repsvc:EnumerateAccountRemovedBackupFilesResponse><removedFiles/><operationResult/>"
        "</repsvc:EnumerateAccountRemovedBackupFilesResponse>"));
    repsvc__EnumerateAccountRemovedBackupFilesRequest request;
    request.account = "acct";
    request.token = "tok";
    request.sessionId = 4;
    repsvc__EnumerateAccountRemovedBackupFilesResponse response;
    ASSERT_EQ(SOAP_OK, proxy.EnumerateAccountRemovedBackupFiles(&request, response));
    EXPECT_NE(std::string::npos,
              wire.SentBody().find("<repsvc:EnumerateAccountRemovedBackupFiles>"
                                   "<EnumerateAccountRemovedBackupFilesRequest><account>"));
}

}  // namespace

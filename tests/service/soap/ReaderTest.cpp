// How the generated readers take replies apart: one table of replies and
// the status each must give, then the values of the replies that read.
#include <gtest/gtest.h>

#include <functional>

#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

using ReaderTestCall = std::function<int(struct soap*)>;

// Each helper like this one builds a proxy on the caller's context, sends a default-constructed
// request and returns only the call's status. This lets a table row pick its operation by
// function; the response is dropped.
int ReaderTestAddAccount(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc_15_7_1__AddAccountRequest request;
    mansvc__AddAccountResponse response;
    return proxy.AddAccount(&request, response);
}

int ReaderTestAuthenticate(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc__AuthenticateRequest request;
    mansvc__AuthenticateResponse response;
    return proxy.Authenticate(&request, response);
}

int ReaderTestChangePartnerState(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc__ChangePartnerStateRequest request;
    mansvc__ChangePartnerStateResponse response;
    return proxy.ChangePartnerState(&request, response);
}

// The response type's name ends in "Responce". The table row sending "GetProductInfoResponse"
// expects SOAP_TAG_MISMATCH for this call.
int ReaderTestGetProductInfo(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc_13_5_2__GetProductInfoRequest request;
    mansvc_13_5_2__GetProductInfoResponce response;
    return proxy.GetProductInfo(&request, response);
}

// The table shows what this reader takes. A reply with "accountNodeId" gives SOAP_OCCURS, while
// "accounNodeId" is read, and its -1 reaches the range check (SOAP_LENGTH).
int ReaderTestAddAccountNode(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc_17_5_0__AddAccountNodeRequest request;
    mansvc_17_5_0__AddAccountNodeResponse response;
    return proxy.AddAccountNode(&request, response);
}

int ReaderTestDoubleCheckStatus(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest request;
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse response;
    return proxy.GetDoubleCheckAuthenticationStatus(&request, response);
}

int ReaderTestEnumerateAccounts(struct soap* context) {
    ManagementServiceProxy proxy(context);
    mansvc__EnumerateAccountsRequest request;
    mansvc__EnumerateAccountsResponse response;
    return proxy.EnumerateAccounts(&request, response);
}

// The one helper on the reporting proxy, used by the "Size -1" row.
int ReaderTestBackupFiles(struct soap* context) {
    ReportingServiceProxy proxy(context);
    repsvc__EnumerateAccountBackupFilesRequest request;
    repsvc__EnumerateAccountBackupFilesResponse response;
    return proxy.EnumerateAccountBackupFiles(&request, response);
}

// Builds a whole envelope with the given envelope namespace bound to env, plus the mansvc and
// common prefixes. Rows with whole set use it, so the envelope's own namespace can vary: the SOAP
// 1.2 URI reads, "urn:not-soap" gives SOAP_VERSIONMISMATCH.
std::string ReaderTestEnvelope(const std::string& envelopeNamespace, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<env:Envelope xmlns:env=\"" +
           envelopeNamespace +
           "\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\" xmlns:common=\"urn:zorv-com:cloud:common\">"
           "<env:Body>" +
           body + "</env:Body></env:Envelope>";
}

// A SOAP 1.1 shaped fault with a fixed faultstring. detail is inserted as raw text after it, so ""
// leaves the fault without a detail element.
std::string ReaderTestFault(const std::string& code, const std::string& detail) {
    return "<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>refused</faultstring>" +
           detail + "</SOAP-ENV:Fault>";
}

// 4097 characters, one past 4096. The row that puts it in name expects SOAP_LENGTH.
const std::string kReaderTestLongText(4097, 'x');

// One reply and the status its call must return. Rows are checked in order, each on a fresh
// context.
struct ReaderTestCase {
    // Shown through SCOPED_TRACE when a row fails.
    const char* name;
    ReaderTestCall call;
    std::string body;      // inside SOAP-ENV:Body, unless whole is set
    bool whole;            // body is the whole envelope
    // A gSOAP status code: SOAP_OK or the error the reader must stop with.
    int status;
};

// Built once, on first call. The long-text row joins kReaderTestLongText, which is defined earlier
// in this file and so is already initialised.
const std::vector<ReaderTestCase>& ReaderTestCases() {
    // Statuses by kind: a wrong element, namespace or spelling gives SOAP_TAG_MISMATCH; an empty
    // body gives SOAP_NO_TAG; absent required members give SOAP_OCCURS; ids of 0 or -1, a size of
    // -1, over-long or empty restricted strings give SOAP_LENGTH. Unparsable numbers,
    // enumerations, stages and booleans give SOAP_TYPE. Fault codes map to SOAP_SVR_FAULT,
    // SOAP_CLI_FAULT or SOAP_FAULT.
    static const std::vector<ReaderTestCase> cases = {
        {"accepted", ReaderTestAddAccount,
         "<mansvc:AddAccountResponse><accountId>5</accountId></mansvc:AddAccountResponse>", false, SOAP_OK},
        {"another element", ReaderTestAddAccount,
         "<mansvc:AddAccountNodeResponse><accountId>5</accountId></mansvc:AddAccountNodeResponse>", false,
         SOAP_TAG_MISMATCH},
        {"the request's namespace", ReaderTestAddAccount,
         "<v:AddAccountResponse xmlns:v=\"urn:zorv-com:cloud:mansvc:17.5.0\"><accountId>5</accountId>"
         "</v:AddAccountResponse>",
         false, SOAP_TAG_MISMATCH},
        {"Response instead of Responce", ReaderTestGetProductInfo,
         "<mansvc-13-5-2:GetProductInfoResponse/>", false, SOAP_TAG_MISMATCH},
        {"empty body", ReaderTestAddAccount, "", false, SOAP_NO_TAG},
        {"missing required member", ReaderTestAddAccount,
         "<mansvc:AddAccountResponse><name>a</name></mansvc:AddAccountResponse>", false, SOAP_OCCURS},
        {"empty element with required members", ReaderTestAuthenticate, "<mansvc:AuthenticateResponse/>",
         false, SOAP_OCCURS},
        {"missing required array", ReaderTestEnumerateAccounts, "<mansvc:EnumerateAccountsResponse/>", false,
         SOAP_OCCURS},
        {"accounNodeId spelled right", ReaderTestAddAccountNode,
         "<mansvc-17-5-0:AddAccountNodeResponse><accountNodeId>3</accountNodeId>"
         "</mansvc-17-5-0:AddAccountNodeResponse>",
         false, SOAP_OCCURS},
        {"Id 0", ReaderTestAddAccount,
         "<mansvc:AddAccountResponse><accountId>0</accountId></mansvc:AddAccountResponse>", false, SOAP_LENGTH},
        {"Id -1", ReaderTestAddAccountNode,
         "<mansvc-17-5-0:AddAccountNodeResponse><accounNodeId>-1</accounNodeId>"
         "</mansvc-17-5-0:AddAccountNodeResponse>",
         false, SOAP_LENGTH},
        {"Size -1", ReaderTestBackupFiles,
         "<repsvc:EnumerateAccountBackupFilesResponse><files><backupFileInfo><path>p</path><size>-1</size>"
         "<sentSize>0</sentSize><backupStartTime>0</backupStartTime><backupEndTime>0</backupEndTime>"
         "<modificationTime>0</modificationTime></backupFileInfo></files><operationResult/>"
         "</repsvc:EnumerateAccountBackupFilesResponse>",
         false, SOAP_LENGTH},
        {"String of 4097 characters", ReaderTestAddAccount,
         "<mansvc:AddAccountResponse><accountId>5</accountId><name>" + kReaderTestLongText +
             "</name></mansvc:AddAccountResponse>",
         false, SOAP_LENGTH},
        {"empty NonEmptyString", ReaderTestDoubleCheckStatus,
         "<mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse><wasPushSent>true</wasPushSent>"
         "<authenticationStatus></authenticationStatus></mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse>",
         false, SOAP_LENGTH},
        {"Id that is no number", ReaderTestAddAccount,
         "<mansvc:AddAccountResponse><accountId>five</accountId></mansvc:AddAccountResponse>", false, SOAP_TYPE},
        {"unknown enumeration text", ReaderTestChangePartnerState,
         "<mansvc:ChangePartnerStateResponse><newPartnerState>Sideways</newPartnerState>"
         "</mansvc:ChangePartnerStateResponse>",
         false, SOAP_TYPE},
        {"numeric enumeration text", ReaderTestChangePartnerState,
         "<mansvc:ChangePartnerStateResponse><newPartnerState>2</newPartnerState>"
         "</mansvc:ChangePartnerStateResponse>",
         false, SOAP_TYPE},
        {"empty enumeration text", ReaderTestChangePartnerState,
         "<mansvc:ChangePartnerStateResponse><newPartnerState></newPartnerState>"
         "</mansvc:ChangePartnerStateResponse>",
         false, SOAP_TYPE},
        {"self-closed enumeration element", ReaderTestChangePartnerState,
         "<mansvc:ChangePartnerStateResponse><newPartnerState/></mansvc:ChangePartnerStateResponse>", false,
         SOAP_TYPE},
        {"enumeration text in the wrong case", ReaderTestChangePartnerState,
         "<mansvc:ChangePartnerStateResponse><newPartnerState>intrial</newPartnerState>"
         "</mansvc:ChangePartnerStateResponse>",
         false, SOAP_TYPE},
        {"ImmediateChildrenOnly is no stage", ReaderTestAuthenticate,
         "<mansvc:AuthenticateResponse><authenticationStage>ImmediateChilrenOnly</authenticationStage>"
         "<authId/></mansvc:AuthenticateResponse>",
         false, SOAP_TYPE},
        {"boolean yes", ReaderTestDoubleCheckStatus,
         "<mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse><wasPushSent>yes</wasPushSent>"
         "<authenticationStatus>Pending</authenticationStatus>"
         "</mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse>",
         false, SOAP_TYPE},
        {"Server fault", ReaderTestAddAccount,
         ReaderTestFault("SOAP-ENV:Server",
                         "<detail><operationResult><errorCode>1701</errorCode>"
                         "</operationResult></detail>"),
         false, SOAP_SVR_FAULT},
        {"Client fault", ReaderTestAddAccount, ReaderTestFault("SOAP-ENV:Client", ""), false, SOAP_CLI_FAULT},
        {"other fault code", ReaderTestAddAccount, ReaderTestFault("SOAP-ENV:Busy", ""), false, SOAP_FAULT},
        {"SOAP 1.2 reply", ReaderTestAddAccount,
         ReaderTestEnvelope("http://www.w3.org/2003/05/soap-envelope",
                            "<mansvc:AddAccountResponse><accountId>5</accountId></mansvc:AddAccountResponse>"),
         true, SOAP_OK},
        {"SOAP 1.2 Receiver fault", ReaderTestAddAccount,
         ReaderTestEnvelope("http://www.w3.org/2003/05/soap-envelope",
                            "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code>"
                            "<env:Reason><env:Text xml:lang=\"en\">down</env:Text></env:Reason></env:Fault>"),
         true, SOAP_SVR_FAULT},
        {"foreign envelope namespace", ReaderTestAddAccount,
         ReaderTestEnvelope("urn:not-soap",
                            "<mansvc:AddAccountResponse><accountId>5</accountId></mansvc:AddAccountResponse>"),
         true, SOAP_VERSIONMISMATCH},
    };
    // The reference stays valid for the program's lifetime, since cases is static.
    return cases;
}

TEST(ReaderTest, EachReplyGivesItsStatus) {
    for (const ReaderTestCase& row : ReaderTestCases()) {
        SCOPED_TRACE(row.name);
        // A fresh context per row, so no header, fault or error state is carried from one row into
        // the next.
        struct soap* context = soap_new();
        SoapWire wire(context);
        // Rows marked whole are sent as they stand; the others are wrapped by ManagementReply
        // first.
        wire.ReplyWith(row.whole ? row.body : ManagementReply(row.body));
        EXPECT_EQ(row.status, row.call(context));
        // gSOAP teardown in its required order: soap_destroy deletes the context's managed C++
        // objects, soap_end frees its remaining temporary data, and soap_free releases the context
        // soap_new made.
        soap_destroy(context);
        soap_end(context);
        soap_free(context);
    }
}

// A proxy reading canned replies to AddAccount and its neighbours.
class ReaderValueTest : public ::testing::Test {
protected:
    // m_proxy is declared before m_wire, so it is built first and m_proxy.soap is ready here.
    // Swapping the two declarations would hand SoapWire a context not yet built.
    ReaderValueTest() : m_wire(m_proxy.soap) {}

    ManagementServiceProxy m_proxy{"http://management.test/manserv"};
    SoapWire m_wire;
};

TEST_F(ReaderValueTest, MembersInAnyOrderUnknownSkippedFirstOccurrenceKept) {
    // The reply's accountId appears three times: 99 inside the unknown future element, then 5,
    // then 6. The second argument carries header content: the visa is kept and common:other is
    // dropped.
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:AddAccountResponse><future><accountId>99</accountId></future>"
        "<verbPin xsi:nil=\"true\"/><token>t</token><name>n</name>"
        "<accountId>5</accountId><accountId>6</accountId><verb>go</verb></mansvc:AddAccountResponse>",
        "<common:visa>1-2-3</common:visa><common:other>ignored</common:other>"));
    mansvc_15_7_1__AddAccountRequest request;
    mansvc__AddAccountResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.AddAccount(&request, response));
    // 5 is kept: the 99 inside the skipped future element does not count, and the later 6 does not
    // overwrite it.
    EXPECT_EQ(5, response.accountId);
    EXPECT_EQ("n", response.name);
    EXPECT_EQ("t", response.token);
    // password is absent from the reply, so it stays an empty string.
    EXPECT_EQ("", response.password);
    ASSERT_NE(nullptr, response.verb);
    EXPECT_EQ("go", *response.verb);
    // xsi:nil leaves the optional member null rather than pointing at an empty string.
    EXPECT_EQ(nullptr, response.verbPin);
    // The visa from the reply's header lands in the context's header, not in the response object.
    ASSERT_NE(nullptr, m_proxy.soap->header);
    EXPECT_EQ("1-2-3", m_proxy.soap->header->common__visa);
}

TEST_F(ReaderValueTest, FaultDetailCarriesTheServiceResult) {
    m_wire.ReplyWith(ManagementReply(ReaderTestFault(
        "SOAP-ENV:Server",
        "<detail><operationResult><errorCode>6305</errorCode><errorMessage>node busy</errorMessage>"
        "</operationResult></detail>")));
    mansvc_15_7_1__AddAccountRequest request;
    mansvc__AddAccountResponse response;
    ASSERT_EQ(SOAP_SVR_FAULT, m_proxy.AddAccount(&request, response));
    // Each level of the fault is a pointer, checked with ASSERT before the next one is
    // dereferenced. A missing level fails the test instead of crashing it.
    ASSERT_NE(nullptr, m_proxy.soap->fault);
    ASSERT_NE(nullptr, m_proxy.soap->fault->detail);
    ASSERT_NE(nullptr, m_proxy.soap->fault->detail->operationResult);
    EXPECT_EQ(6305, m_proxy.soap->fault->detail->operationResult->errorCode);
    EXPECT_EQ("node busy", m_proxy.soap->fault->detail->operationResult->errorMessage);
}

// Beside the result, a detail's content is literal XML and not read: not
// as the type its name or xsi:type names, nor element by element (which
// cost the runtime a look-up among all the schema's types for each).
TEST_F(ReaderValueTest, FaultDetailBesideTheResultIsNotRead) {
    // The detail holds an xsi:type int with non-numeric text, a stray response element and a fault
    // typed as StorageInfo, with the operationResult between them.
    m_wire.ReplyWith(ManagementReply(ReaderTestFault(
        "SOAP-ENV:Server",
        "<detail><fault xsi:type=\"xsd:int\">not a number</fault><mansvc:EnumerateStoragesResponse/>"
        "<operationResult><errorCode>1701</errorCode><errorMessage>visa expired</errorMessage></operationResult>"
        "<fault xsi:type=\"mansvc:StorageInfo\"><id>x</id></fault></detail>")));
    mansvc_15_7_1__AddAccountRequest request;
    mansvc__AddAccountResponse response;
    // The status is still SOAP_SVR_FAULT, and the operationResult in the middle of the detail is
    // still read, so the elements around it do not end the reading.
    ASSERT_EQ(SOAP_SVR_FAULT, m_proxy.AddAccount(&request, response));
    ASSERT_NE(nullptr, m_proxy.soap->fault);
    ASSERT_NE(nullptr, m_proxy.soap->fault->detail);
    ASSERT_NE(nullptr, m_proxy.soap->fault->detail->operationResult);
    EXPECT_EQ(1701, m_proxy.soap->fault->detail->operationResult->errorCode);
    EXPECT_EQ("visa expired", m_proxy.soap->fault->detail->operationResult->errorMessage);
}

TEST_F(ReaderValueTest, EnumerationTextsAreTrimmedAndBooleansTakeDigits) {
    // The space and newline around InTrial are trimmed. The table's "intrial" still gives
    // SOAP_TYPE, so case is not folded.
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:ChangePartnerStateResponse><newPartnerState> InTrial\n</newPartnerState>"
        "</mansvc:ChangePartnerStateResponse>"));
    mansvc__ChangePartnerStateRequest request;
    mansvc__ChangePartnerStateResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.ChangePartnerState(&request, response));
    EXPECT_EQ(mansvc__PartnerState__InTrial, response.newPartnerState);

    // "1" is taken as true, while the table's "yes" gives SOAP_TYPE.
    m_wire.ReplyWith(ManagementReply(
        "<mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse><wasPushSent>1</wasPushSent>"
        "<authenticationStatus>Authenticated</authenticationStatus>"
        "</mansvc-16-2-1:GetDoubleCheckAuthenticationStatusResponse>"));
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest statusRequest;
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse status;
    ASSERT_EQ(SOAP_OK, m_proxy.GetDoubleCheckAuthenticationStatus(&statusRequest, status));
    EXPECT_TRUE(status.wasPushSent);
    // denyReason is absent from the reply, so the optional pointer stays null.
    EXPECT_EQ(nullptr, status.denyReason);
}

TEST_F(ReaderValueTest, EmptyResponseSkipsContentAndColumnsMayBeAbsent) {
    // EmptyResponse takes unknown child content: the anything element is skipped and the call
    // still returns SOAP_OK.
    m_wire.ReplyWith(ManagementReply("<mansvc:EmptyResponse><anything>1</anything></mansvc:EmptyResponse>"));
    mansvc__LoginRequest login;
    mansvc__EmptyResponse empty;
    EXPECT_EQ(SOAP_OK, m_proxy.Login(&login, empty));

    // A self-closed EnumerateColumnsResponse reads. The table's self-closed
    // EnumerateAccountsResponse, missing its required array, gives SOAP_OCCURS.
    m_wire.ReplyWith(ManagementReply("<mansvc:EnumerateColumnsResponse/>"));
    mansvc__EnumerateColumnsRequest request;
    mansvc__EnumerateColumnsResponse columns;
    EXPECT_EQ(SOAP_OK, m_proxy.EnumerateColumns(&request, columns));
}

}  // namespace

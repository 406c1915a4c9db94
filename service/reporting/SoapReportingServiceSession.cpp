/*
 * Implements the SOAP client of the reporting service. The constructor picks one host and fixes
 * the HTTPS URL, and CreateProxy builds a proxy with TLS, time-outs and proxy settings; it must
 * run before any call. Each operation fills a request, runs MakeSoapCall under its own
 * SoapClientContext, checks the service's operation result and converts the reply. Enumerations
 * hand their context and response to a SoapResultIterator, so the reply's memory lives as long as
 * the returned enumerator. RethrowCallFailure marks the failure of a changing call whose request
 * may have reached the service.
 */
#include "service/reporting/SoapReportingServiceSession.h"

#include <climits>

#include "core/config/NotImplementedException.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "net/addressing/AddressPickers.h"
#include "service/reporting/SoapReportingConverters.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapTlsRuntime.h"
#include "service/soap/generated/Namespaces.h"

namespace {

// The host name stays in the URL: TLS checks the certificate against it.
std::string ReportingServiceUrl(const std::string& hostList, bool available) {
    // The picker gets default ProxySettings, not the session's options; available selects its
    // mode.
    std::unique_ptr<IAddressPicker> picker = CreateAddressPicker(available, FirstAvailable, ProxySettings());
    // Pick throws when no entry of the list can be used, and that makes the constructor throw.
    NetworkAddress picked = picker->Pick(hostList);
    // An IPv6 literal needs its brackets in a URL.
    if (picked.Host.find(':') != std::string::npos && picked.Host.front() != '[') {
        // For example, "::1" becomes "[::1]"; a host that already starts with '[' is left as it
        // is.
        picked.Host = "[" + picked.Host + "]";
    }
    // Every session uses the fixed path /repserv on the picked address.
    return "https://" + picked.ToString() + "/repserv";
}

int ReportingConnectSeconds(const Fraction& timeout) {
    // Only the whole part counts: a whole part of 2 gives 2, and a zero or negative whole part
    // gives 0, meaning no connect limit.
    const int64_t seconds = timeout.Whole();
    // The runtime reads a negative limit as microseconds.
    if (seconds <= 0) return 0;
    // Clamped, because the runtime takes an int.
    return seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds);
}

// A refusal the service reports inside a reply's body.
void CheckReportingOperationResult(const char* operationName, const repsvc__OperationResult& result) {
    // Any code other than 0 becomes the thrown exception's code, with the operation name and the
    // service's message in its text.
    if (result.errorCode == 0) return;
    CodedMessageStream stream(result.errorCode);
    stream << "SoapReportingServiceSession::" << operationName << ": " << result.errorMessage;
    ThrowExceptionWithCode(stream);
}

// Each call gets its own context, so a returned enumerator keeps its reply memory after later
// calls on the same proxy.
std::unique_ptr<SoapClientContext> NewReportingCallContext() {
    return std::make_unique<SoapClientContext>(ReportingServiceNamespaces);
}

template <typename Record, typename Response, typename Item>
std::unique_ptr<IForwardIterator<Record>> ReportingRecords(
    std::unique_ptr<SoapClientContext> context, std::unique_ptr<Response> response,
    typename SoapResultIterator<Record, Response, Item>::Items items, Record (*convert)(const Item&)) {
    // The iterator owns both context and response. items selects the record vector from the
    // response, and convert maps each element to the model's record.
    return std::make_unique<SoapResultIterator<Record, Response, Item>>(std::move(context), std::move(response),
                                                                        std::move(items), convert);
}

}  // namespace

// The host is picked here, once per session; CreateProxy reuses this URL for every new connection.
SoapReportingServiceSession::SoapReportingServiceSession(const std::string& hostList,
                                                         const BrandingIdentityPair& identity,
                                                         const Fraction& timeout, bool available,
                                                         const SessionOptions& proxySettings)
    : m_serviceUrl(ReportingServiceUrl(hostList, available)),
      m_proxySettings(proxySettings),
      m_timeout(timeout),
      m_identity(identity) {}

// Defined here, where ReportingServiceProxy is a complete type, because m_proxy's unique_ptr must
// delete it.
SoapReportingServiceSession::~SoapReportingServiceSession() = default;

void SoapReportingServiceSession::SetTransferTimeouts(int sendSeconds, int receiveSeconds) {
    // The values are only stored; a proxy already built keeps its old limits until CreateProxy
    // runs again.
    m_sendSeconds = sendSeconds;
    m_receiveSeconds = receiveSeconds;
}

void SoapReportingServiceSession::CreateProxy() {
    // The old proxy is dropped first, so a failure below leaves the session with no connection
    // rather than the old one.
    m_proxy.reset();
    // Sets up the TLS runtime before any proxy that uses it is made.
    InitializeSoapTlsRuntime();
    // UTF-8 strings and keep-alive, for both input and output, so several calls can share one
    // connection.
    const soap_mode mode = SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE;
    auto proxy = std::make_unique<ReportingServiceProxy>(mode, mode);
    // The proxy keeps only the pointer; the text is the session's member.
    proxy->soap_endpoint = m_serviceUrl.c_str();
    // However long the service takes to make a report, its own receive wait
    // bounds it: a reply's time counts from its first byte.
    const SoapCallTimeouts timeouts{ReportingConnectSeconds(m_timeout), m_sendSeconds, m_receiveSeconds};
    // The connect limit comes from m_timeout; the send and receive limits come from
    // SetTransferTimeouts.
    ApplySoapTimeouts(proxy->soap, timeouts);
    ApplySoapProxySettings(proxy->soap, m_proxySettings);
    // If this throws, m_proxy is still empty, and the unfinished proxy is destroyed with the local
    // pointer.
    ConfigureSoapTls(proxy->soap, m_identity);
    // Only a proxy whose TLS is set up is ever used.
    m_proxy = std::move(proxy);
}

ReportingServiceProxy& SoapReportingServiceSession::GetReportingService() {
    if (!m_proxy) {
        // Every call reaches the proxy through here, so until CreateProxy has succeeded, each
        // operation fails with 106.
        throw SpecificException<106>("SoapReportingServiceSession::GetReportingService: Session is not connected.");
    }
    return *m_proxy;
}

void SoapReportingServiceSession::RethrowCallFailure(const char* operationName, SoapCallKind kind) {
    // For example "SoapReportingServiceSession::SendAccountCommand", which goes into a rewritten
    // message.
    const std::string scope = std::string("SoapReportingServiceSession::") + operationName;
    try {
        // Callable only from inside a catch block: this rethrows the failure being handled so that
        // the handlers below can sort it.
        throw;
    } catch (const NoConnectionException& failure) {
        // A lost connection counts as possibly carried out unless the proxy shows the request
        // never left; with no proxy at all, it counts as possibly sent.
        if (kind == SoapCallKind::Changing && !(m_proxy && SoapRequestNeverLeft(m_proxy->soap))) {
            // The type and code stay the same, so callers that catch NoConnectionException still
            // do; only the text changes.
            throw NoConnectionException(ChangeMayHaveBeenMadeText(scope, failure.what()), failure.Code());
        }
        // Reading calls, and changing calls whose request never left, keep the original failure.
        throw;
    } catch (const Exception& failure) {
        // The request reached the service, and nothing the service said of
        // its own tells what became of it: the change may have been made.
        if (kind == SoapCallKind::Changing && IsInconclusiveSoapReply(failure)) {
            // Rethrown as a plain Exception with the same code.
            throw Exception(ChangeMayHaveBeenMadeText(scope, failure.what()), failure.Code());
        }
        throw;
    }
}

void SoapReportingServiceSession::CheckResult(int status) {
    // Also for status 0: a refused reply may end its reading as if complete.
    CheckSoapResult(status, GetReportingService().soap);
}

std::unique_ptr<IForwardIterator<AccountBackupFileInfo>> SoapReportingServiceSession::EnumerateAccountBackupFiles(
    const std::string& account, const std::string& token, int32_t sessionId) {
    // The reply is read into this context; on success the context moves into the enumerator with
    // the response.
    auto context = NewReportingCallContext();
    repsvc__EnumerateAccountBackupFilesRequest request;
    request.account = account;
    request.token = token;
    request.sessionId = sessionId;
    // Held by unique_ptr so that its ownership can pass to the iterator together with the context.
    auto response = std::make_unique<repsvc__EnumerateAccountBackupFilesResponse>();
    // A Reading call: any failure keeps its original text, since a query changes nothing.
    MakeSoapCall(*context, &ReportingServiceProxy::EnumerateAccountBackupFiles, "EnumerateAccountBackupFiles",
                 SoapCallKind::Reading, &request, *response);
    // A refusal in the body throws here, before any iterator exists, and the context and response
    // are then freed together.
    CheckReportingOperationResult("EnumerateAccountBackupFiles", response->operationResult);
    return ReportingRecords<AccountBackupFileInfo, repsvc__EnumerateAccountBackupFilesResponse,
                            repsvc__BackupFileInfo>(
        std::move(context), std::move(response),
        [](const repsvc__EnumerateAccountBackupFilesResponse& r) -> const std::vector<repsvc__BackupFileInfo>& {
            // Returns a reference into the response, which the iterator keeps alive.
            return r.files.backupFileInfo;
        },
        &AccountBackupFileFromSoap);
}

std::unique_ptr<IForwardIterator<AccountBackupFileInfo>>
SoapReportingServiceSession::EnumerateAccountRemovedBackupFiles(const std::string& account, const std::string& token,
                                                                int32_t sessionId) {
    auto context = NewReportingCallContext();
    repsvc__EnumerateAccountRemovedBackupFilesRequest request;
    request.account = account;
    request.token = token;
    request.sessionId = sessionId;
    auto response = std::make_unique<repsvc__EnumerateAccountRemovedBackupFilesResponse>();
    // Reading kind, so the failure text stays as it is.
    MakeSoapCall(*context, &ReportingServiceProxy::EnumerateAccountRemovedBackupFiles,
                 "EnumerateAccountRemovedBackupFiles", SoapCallKind::Reading, &request, *response);
    CheckReportingOperationResult("EnumerateAccountRemovedBackupFiles", response->operationResult);
    return ReportingRecords<AccountBackupFileInfo, repsvc__EnumerateAccountRemovedBackupFilesResponse,
                            repsvc__BackupFileInfo>(
        std::move(context), std::move(response),
        [](const repsvc__EnumerateAccountRemovedBackupFilesResponse& r)
            -> const std::vector<repsvc__BackupFileInfo>& { return r.removedFiles.backupFileInfo; },
        &AccountBackupFileFromSoap);
}

std::unique_ptr<IForwardIterator<AccountSessionErrorInfo>> SoapReportingServiceSession::EnumerateAccountSessionErrors(
    const std::string& account, const std::string& token, int32_t sessionId) {
    auto context = NewReportingCallContext();
    repsvc__EnumerateAccountSessionErrorsRequest request;
    request.account = account;
    request.token = token;
    request.sessionId = sessionId;
    auto response = std::make_unique<repsvc__EnumerateAccountSessionErrorsResponse>();
    // Reading kind, with the same context ownership as the other enumerations.
    MakeSoapCall(*context, &ReportingServiceProxy::EnumerateAccountSessionErrors,
                 "EnumerateAccountSessionErrors", SoapCallKind::Reading, &request, *response);
    // A service refusal throws with the service's own code before any enumerator is made.
    CheckReportingOperationResult("EnumerateAccountSessionErrors", response->operationResult);
    return ReportingRecords<AccountSessionErrorInfo, repsvc__EnumerateAccountSessionErrorsResponse,
                            repsvc__SessionErrorInfo>(
        std::move(context), std::move(response),
        [](const repsvc__EnumerateAccountSessionErrorsResponse& r) -> const std::vector<repsvc__SessionErrorInfo>& {
            return r.errors.sessionErrorInfo;
        },
        &AccountSessionErrorFromSoap);
}

std::unique_ptr<IForwardIterator<AccountSessionInfo>> SoapReportingServiceSession::EnumerateAccountSessions(
    const std::string& account, const std::string& token) {
    auto context = NewReportingCallContext();
    repsvc__EnumerateAccountSessionsRequest request;
    request.account = account;
    request.token = token;
    auto response = std::make_unique<repsvc__EnumerateAccountSessionsResponse>();
    // Takes no session id; the reply covers the whole account.
    MakeSoapCall(*context, &ReportingServiceProxy::EnumerateAccountSessions, "EnumerateAccountSessions",
                 SoapCallKind::Reading, &request, *response);
    CheckReportingOperationResult("EnumerateAccountSessions", response->operationResult);
    return ReportingRecords<AccountSessionInfo, repsvc__EnumerateAccountSessionsResponse, repsvc__SessionInfo>(
        std::move(context), std::move(response),
        [](const repsvc__EnumerateAccountSessionsResponse& r) -> const std::vector<repsvc__SessionInfo>& {
            return r.sessions.sessionInfo;
        },
        &AccountSessionFromSoap);
}

std::unique_ptr<IForwardIterator<AccountAuditActionInfo>> SoapReportingServiceSession::EnumerateAccountAudit(
    const std::string& account, const std::string& token) {
    auto context = NewReportingCallContext();
    repsvc__EnumerateAccountAuditRequest request;
    request.account = account;
    request.token = token;
    auto response = std::make_unique<repsvc__EnumerateAccountAuditResponse>();
    MakeSoapCall(*context, &ReportingServiceProxy::EnumerateAccountAudit, "EnumerateAccountAudit",
                 SoapCallKind::Reading, &request, *response);
    CheckReportingOperationResult("EnumerateAccountAudit", response->operationResult);
    return ReportingRecords<AccountAuditActionInfo, repsvc__EnumerateAccountAuditResponse, repsvc__AuditActionInfo>(
        std::move(context), std::move(response),
        [](const repsvc__EnumerateAccountAuditResponse& r) -> const std::vector<repsvc__AuditActionInfo>& {
            // The audit list sits directly on the response, not inside a wrapper element as the
            // other lists do.
            return r.audit;
        },
        &AccountAuditActionFromSoap);
}

void SoapReportingServiceSession::SendAccountCommand(const std::string& account, const std::string& token,
                                                     const std::string& command, const std::string& parameters) {
    // A context on the stack is enough here, because nothing read from the reply outlives the
    // call.
    SoapClientContext context(ReportingServiceNamespaces);
    repsvc__SendAccountCommandRequest request;
    request.account = account;
    request.token = token;
    request.command = command;
    request.parameters = parameters;
    repsvc__SendAccountCommandResponse response;
    // The only Changing call in this session: a failure after its request may have left is
    // reported as possibly carried out.
    MakeSoapCall(context, &ReportingServiceProxy::SendAccountCommand, "SendAccountCommand",
                 SoapCallKind::Changing, &request, response);
    // A refusal in the body comes after the service answered, so it is thrown as is, without the
    // may-have-been-made text.
    CheckReportingOperationResult("SendAccountCommand", response.operationResult);
}

std::unique_ptr<IForwardIterator<SessionErrorGroupInfo>>
SoapReportingServiceSession::EnumerateSessionErrorsGroupDetails(const std::string&, const std::string&, int32_t) {
    // Throws before any request is sent; this session offers no grouped error details.
    throw NotImplementedException(
        "SoapReportingServiceSession::EnumerateSessionErrorsGroupDetails: Enumerate is not implemented.");
}

// The summary calls are not part of the SOAP session; each throws without contacting the service.
std::string SoapReportingServiceSession::GetBackupFilesData(const std::string&, const std::string&, int32_t) {
    throw NotImplementedException("SoapReportingServiceSession::GetBackupFilesData: Enumerate is not implemented.");
}

std::string SoapReportingServiceSession::GetRemovedBackupFilesData(const std::string&, const std::string&, int32_t) {
    throw NotImplementedException(
        "SoapReportingServiceSession::GetRemovedBackupFilesData: Enumerate is not implemented.");
}

std::string SoapReportingServiceSession::GetSessionErrorsData(const std::string&, const std::string&, int32_t) {
    throw NotImplementedException("SoapReportingServiceSession::GetSessionErrorsData: Enumerate is not implemented.");
}

// Also unavailable here; nothing is sent.
int64_t SoapReportingServiceSession::GetSessionsCount(const std::string&, const std::string&) {
    throw NotImplementedException("SoapReportingServiceSession::GetSessionsCount");
}

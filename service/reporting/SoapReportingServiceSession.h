#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Fraction.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "service/reporting/IAccountCommandSender.h"
#include "service/reporting/IReportingServiceSession.h"
#include "service/soap/SoapCallKind.h"
#include "service/soap/SoapClientContext.h"
#include "service/soap/SoapTransport.h"

class ReportingServiceProxy;

// The client of the reporting service on one host. It never logs in and
// sends no SOAP header: every request names the account and its token.
// The one failure it retries is a reply outside the protocol, once, with
// namespaces ignored from then on, on a new connection; that includes its
// one change, the account command, which repeats harmlessly (a change that
// does not must not be added to this session as it stands). A refusal the
// service reports inside a reply's body fails the call like a fault does.
// One thread at a time.
class SoapReportingServiceSession : public IReportingServiceSession, public IAccountCommandSender {
public:
    // hostList: one or more "host[:port]"; the first available is taken
    // once, and the host name is kept so that TLS checks it. The identity
    // pair is trusted besides the system's store. The time-out's whole
    // seconds limit the connect (below one second: no limit). Throws when
    // no address can be picked.
    SoapReportingServiceSession(const std::string& hostList, const BrandingIdentityPair& identity,
                                const Fraction& timeout, bool available, const SessionOptions& proxySettings);
    ~SoapReportingServiceSession() override;
    SoapReportingServiceSession(const SoapReportingServiceSession&) = delete;
    SoapReportingServiceSession& operator=(const SoapReportingServiceSession&) = delete;

    const std::string& ServiceUrl() const { return m_serviceUrl; }
    // Waits for sending and for the reply (300 s each unless changed);
    // applies to proxies created afterwards.
    void SetTransferTimeouts(int sendSeconds, int receiveSeconds);
    // A new connection; the old one, if any, is closed first. Until it has
    // run, every call fails with 106. Throws when TLS cannot be set up,
    // and the session then has no connection.
    void CreateProxy();
    ReportingServiceProxy& GetReportingService();

    // IReportingServiceSession
    std::unique_ptr<IForwardIterator<AccountBackupFileInfo>> EnumerateAccountBackupFiles(
        const std::string& account, const std::string& token, int32_t sessionId) override;
    std::unique_ptr<IForwardIterator<AccountBackupFileInfo>> EnumerateAccountRemovedBackupFiles(
        const std::string& account, const std::string& token, int32_t sessionId) override;
    std::unique_ptr<IForwardIterator<AccountSessionErrorInfo>> EnumerateAccountSessionErrors(
        const std::string& account, const std::string& token, int32_t sessionId) override;
    std::unique_ptr<IForwardIterator<SessionErrorGroupInfo>> EnumerateSessionErrorsGroupDetails(
        const std::string& account, const std::string& token, int32_t sessionId) override;
    std::unique_ptr<IForwardIterator<AccountSessionInfo>> EnumerateAccountSessions(const std::string& account,
                                                                                 const std::string& token) override;
    std::unique_ptr<IForwardIterator<AccountAuditActionInfo>> EnumerateAccountAudit(
        const std::string& account, const std::string& token) override;
    std::string GetBackupFilesData(const std::string& account, const std::string& token,
                                   int32_t sessionId) override;
    std::string GetRemovedBackupFilesData(const std::string& account, const std::string& token,
                                          int32_t sessionId) override;
    std::string GetSessionErrorsData(const std::string& account, const std::string& token,
                                     int32_t sessionId) override;
    int64_t GetSessionsCount(const std::string& account, const std::string& token) override;

    // IAccountCommandSender
    void SendAccountCommand(const std::string& account, const std::string& token, const std::string& command,
                            const std::string& parameters) override;

    // The call with its one retry. Afterwards the reply's memory belongs to
    // callContext, and the proxy's context no longer points into it. A
    // Changing call that failed once its request may have reached the
    // service (a lost connection after the connect, a reply that could not
    // be read) says that it may have been carried out; only a reply outside
    // the protocol sends it again, as any call, once. A connection whose
    // reply was not read to its end carries no further call.
    template <typename Request, typename Response>
    void MakeSoapCall(SoapClientContext& callContext,
                      int (ReportingServiceProxy::*method)(Request*, Response&), const char* operationName,
                      SoapCallKind kind, Request* request, Response& response);
    // Returns for status 0 only; a Server fault with an operation result
    // throws the service's code and text.
    void CheckResult(int status);

private:
    // Rethrows the failure being handled; for a Changing call whose request
    // may have reached the service, as one that names the operation and
    // says that it may have been carried out.
    [[noreturn]] void RethrowCallFailure(const char* operationName, SoapCallKind kind);

    std::string m_serviceUrl;
    SessionOptions m_proxySettings;
    std::unique_ptr<ReportingServiceProxy> m_proxy;
    Fraction m_timeout;
    BrandingIdentityPair m_identity;
    int m_sendSeconds = 300;
    int m_receiveSeconds = 300;
};

#include "service/reporting/SoapReportingServiceSessionCall.h"

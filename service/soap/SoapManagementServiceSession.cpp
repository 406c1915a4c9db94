/*
 * Builds the gSOAP proxy that talks to one management node, and supplies the per-attempt steps
 * that MakeSoapCall chains together. Those steps put the visa on the request and take the renewed
 * one off the reply. They decide, after a lost connection or a failure, whether to retry,
 * reconnect or log in again, and they hand the response memory to the caller's result context. A
 * null m_proxy means not connected, and an empty stored user name rules out both reconnecting and
 * logging in again. m_stallEndsCall and m_doubleCheckPending cut retries short. A failure of a
 * Changing call is rethrown with text saying the change may have been made.
 */
#include "service/soap/SoapManagementServiceSession.h"

#include <openssl/err.h>

#include "core/config/ManagementReconnectPause.h"
#include "core/logging/LogRecord.h"
#include "core/util/IClock.h"
#include "core/util/OtherExceptions.h"
#include "service/soap/RequestNotSentException.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapTlsRuntime.h"
#include "service/soap/generated/Namespaces.h"

namespace {

std::string SoapSessionCallScope(const char* operationName) {
    return std::string("SoapManagementServiceSession::") + operationName;
}

}  // namespace

SoapManagementServiceSession::SoapManagementServiceSession(
    std::string serviceUrl, std::string partnerName, std::string userName, std::string password,
    std::string applicationName, LoginListener loginListener, int32_t loginMode, const BrandingIdentityPair& identity,
    const SessionOptions& sessionOptions, uint64_t retryCount, bool ignoreNamespaces)
    : m_serviceUrl(std::move(serviceUrl)),
      m_sessionOptions(sessionOptions),
      m_retryCount(retryCount),
      m_loginListener(std::move(loginListener)),
      m_loginMode(loginMode),
      m_partnerName(std::move(partnerName)),
      m_userName(std::move(userName)),
      m_password(std::move(password)),
      m_applicationName(std::move(applicationName)),
      m_identity(identity),
      m_ignoreNamespaces(ignoreNamespaces) {}

// Empty partner, user and password mean no stored credentials, which later stops
// HandleLostConnection from reconnecting and HandleFailure from logging in again.
SoapManagementServiceSession::SoapManagementServiceSession(std::string serviceUrl, std::string applicationName,
                                                           LoginListener loginListener, int32_t loginMode,
                                                           const BrandingIdentityPair& identity,
                                                           const SessionOptions& sessionOptions, uint64_t retryCount,
                                                           bool ignoreNamespaces)
    : SoapManagementServiceSession(std::move(serviceUrl), "", "", "", std::move(applicationName),
                                   std::move(loginListener), loginMode, identity, sessionOptions, retryCount,
                                   ignoreNamespaces) {}

SoapManagementServiceSession::SoapManagementServiceSession(WithVisa, std::string serviceUrl, std::string visa,
                                                           std::string applicationName, LoginListener loginListener,
                                                           int32_t loginMode, const BrandingIdentityPair& identity,
                                                           const SessionOptions& sessionOptions, uint64_t retryCount)
    : SoapManagementServiceSession(std::move(serviceUrl), "", "", "", std::move(applicationName),
                                   std::move(loginListener), loginMode, identity, sessionOptions, retryCount, false) {
    m_visa = std::move(visa);
    // Built at once, so IsConnected is true from the start and a failure without a 1701 relogin is
    // final in HandleFailure.
    m_proxy = CreateProxy();
}

SoapManagementServiceSession::~SoapManagementServiceSession() = default;

// The stored timeouts go to every proxy CreateProxy makes later; the running proxy, if any, gets
// them now.
void SoapManagementServiceSession::SetCallTimeouts(const SoapCallTimeouts& timeouts) {
    m_timeouts = timeouts;
    if (m_proxy) ApplySoapTimeouts(m_proxy->soap, m_timeouts);
}

std::unique_ptr<ManagementServiceProxy> SoapManagementServiceSession::CreateProxy() const {
    // The TLS runtime is initialized before the proxy is built.
    InitializeSoapTlsRuntime();
    // One mode serves both input and output: UTF-8 strings and kept-alive connections, plus
    // namespace-lenient parsing when m_ignoreNamespaces is set.
    soap_mode mode = SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE;
    if (m_ignoreNamespaces) mode |= SOAP_XML_IGNORENS;
    auto proxy = std::make_unique<ManagementServiceProxy>(mode, mode);
    // The proxy keeps only the pointer: the text is the session's member,
    // which outlives every proxy the session owns.
    proxy->soap_endpoint = m_serviceUrl.c_str();
    // Proxy, TLS and timeout settings go onto every new proxy, so a reconnect gets the same ones
    // as the first connection.
    ApplySoapProxySettings(proxy->soap, m_sessionOptions);
    ConfigureSoapTls(proxy->soap, m_identity);
    ApplySoapTimeouts(proxy->soap, m_timeouts);
    return proxy;
}

// Throws 106 instead of dereferencing a null proxy; MoveResponse goes through here too.
ManagementServiceProxy& SoapManagementServiceSession::GetManagementService() {
    if (!m_proxy) {
        throw SpecificException<106>("SoapManagementServiceSession::GetManagementService: Session is not connected.");
    }
    return *m_proxy;
}

// Uses no session state: the context only gets the management namespace table.
std::unique_ptr<SoapClientContext> SoapManagementServiceSession::CreateResultContext() {
    return std::make_unique<SoapClientContext>(ManagementServiceNamespaces);
}

void SoapManagementServiceSession::BeginAttempt(ManagementServiceProxy& proxy) {
    // An entry left by earlier work of this thread would be read as this
    // call's TLS detail.
    ERR_clear_error();
    BeginSoapCallWatch(proxy.soap);
    // The visa goes into the request header on each attempt, so the one sent is whatever m_visa
    // holds then, whether it was renewed earlier or set through SetCurrentVisa.
    SoapClientContext::SetVisa(proxy.soap, m_visa);
}

void SoapManagementServiceSession::EndAttempt(int code, ManagementServiceProxy& proxy) {
    // The renewed visa is read before ClearHeader runs; in the other order it would be gone.
    const std::string visa = SoapClientContext::GetVisa(proxy.soap);
    SoapClientContext::ClearHeader(proxy.soap);
    StoreResult(code, visa, proxy);
}

bool SoapManagementServiceSession::HandleLostConnection(const NoConnectionException& failure,
                                                        const char* operationName, SoapCallKind kind,
                                                        uint64_t /*attempt*/, bool last) {
    // Only a failed connect proves that the request never left.
    const bool neverSent = m_proxy && SoapRequestNeverLeft(m_proxy->soap);
    const bool stalled = m_proxy && SoapCallStalled(m_proxy->soap);
    // Only with stall-ending on: a Changing call that may have been sent reports that the change
    // may have been made. Otherwise the last argument is true unless the connect itself failed.
    if (stalled && m_stallEndsCall) {
        if (kind == SoapCallKind::Changing && !neverSent) {
            throw NodeStalledException(
                ChangeMayHaveBeenMadeText(SoapSessionCallScope(operationName), failure.what()),
                failure.Code(), true);
        }
        throw NodeStalledException(failure.what(), failure.Code(), !neverSent);
    }
    // Whatever attempt this was: the caller must learn that the change may
    // have been made, and what ended the call.
    if (kind == SoapCallKind::Changing && !neverSent) {
        throw NoConnectionException(
            ChangeMayHaveBeenMadeText(SoapSessionCallScope(operationName), failure.what()), failure.Code());
    }
    // Last attempt, or no stored credentials: a request that never left is reported as not sent,
    // and otherwise false lets the caller rethrow. Example with retry count 2: a call that is not
    // Changing, whose connect failed on attempt 1 of 3, goes on to reconnect; the same failure on
    // attempt 3 ends with RequestNotSentException.
    if (last || m_userName.empty()) {
        if (neverSent) throw RequestNotSentException(failure.what(), failure.Code());
        return false;
    }
    // The new proxy is built before it replaces the old one, so if CreateProxy throws, the session
    // keeps its previous proxy. The assignment destroys the old proxy.
    std::unique_ptr<ManagementServiceProxy> fresh = CreateProxy();
    m_proxy = std::move(fresh);
    // Waits the configured reconnect pause, through GetClock, before the next attempt.
    GetClock().SleepFor(ManagementReconnectPauseMilliseconds());
    LogRecordStart(LogLevel::Debug) << "[SoapManagementServiceSession::MakeSoapCall] Reconnected";
    return true;
}

bool SoapManagementServiceSession::HandleFailure(const Exception& failure, const char* operationName,
                                                 SoapCallKind kind, bool last) {
    // The request reached the service, and nothing the service said of its
    // own tells what became of it: a change it was asked for may have been
    // made.
    if (kind == SoapCallKind::Changing && IsInconclusiveSoapReply(failure)) {
        throw Exception(ChangeMayHaveBeenMadeText(SoapSessionCallScope(operationName), failure.what()),
                        failure.Code());
    }
    // A new log-in is wanted only for code 1701, with attempts left and a stored user name. When
    // connected and no log-in is wanted, the failure is final. When not connected, the method goes
    // on even on the last attempt.
    const bool reloginWanted = !last && !m_userName.empty() && failure.Code() == 1701;
    if (!reloginWanted && m_proxy) return false;
    // Not connected, and nothing to log in with: the 106 stands.
    if (m_userName.empty()) return false;
    // With an approval log-in pending, the pending-login handler runs and the failure stands; no
    // second log-in is started.
    if (m_doubleCheckPending) {
        m_pendingLoginHandler();
        return false;
    }
    UserInfo user;
    std::string authId;
    int32_t loggedIn = 0;
    // RequestNotSentException passes through unchanged, and any exception type not caught here
    // leaves the method as it is.
    try {
        loggedIn = LoginWithStoredCredentials(user, authId);
    } catch (const RequestNotSentException&) {
        throw;
    } catch (const NodeStalledException& stalled) {
        // The node stalled the log-in; the call itself never went out.
        throw NodeStalledException(stalled.what(), stalled.Code(), false);
    } catch (const NoConnectionException& lost) {
        // The call itself has not gone out (again): its log-in failed first.
        throw RequestNotSentException(lost.what(), lost.Code());
    }
    // A non-zero log-in result ends the call with the original failure; zero lets the caller try
    // again.
    if (loggedIn != 0) return false;
    LogRecordStart(LogLevel::Debug) << "[SoapManagementServiceSession::MakeSoapCall] Reauthenticated";
    return true;
}

void SoapManagementServiceSession::MoveResponse(SoapClientContext& result) {
    // gSOAP's soap_delegate_deletion moves the proxy's managed memory, which holds the response,
    // to result. The response therefore stays readable after the proxy's next call or its
    // replacement. Throws 106 if not connected.
    soap_delegate_deletion(GetManagementService().soap, &result);
}

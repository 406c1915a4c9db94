/*
 * Logs a management session in over SOAP and keeps enough prior state to undo a log-in that fails
 * or is abandoned. Login stashes the current credentials and installs new ones, and
 * LoginWithStoredCredentials runs the exchange on a fresh proxy. LoginExchange sends Authenticate
 * or Login and retries on lost connections, while StoreResult turns each reply code into an
 * exception or a stored visa. A result of 2 means approval is still pending: the new proxy is
 * installed, but the old one is kept so LoginAbort can put it and the saved credentials back.
 */
#include "core/config/ManagementReconnectPause.h"
#include "core/config/NotImplementedException.h"
#include "core/config/ProductVersion.h"
#include "core/logging/LogRecord.h"
#include "core/logging/MethodExecutionTrace.h"
#include "core/util/IClock.h"
#include "model/VisaInfo.h"
#include "service/soap/RequestNotSentException.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapReplyEnd.h"
#include "service/soap/SoapTransport.h"

int32_t SoapManagementServiceSession::Login(const std::string& partnerName, const std::string& userName,
                                            const std::string& password, std::string& authId, UserInfo& user) {
    // The saved copies outlive a successful call: after a result of 2 they are what LoginAbort
    // restores.
    m_savedPartnerName = m_partnerName;
    m_savedUserName = m_userName;
    m_savedPassword = m_password;
    m_partnerName = partnerName;
    m_userName = userName;
    m_password = password;
    try {
        return LoginWithStoredCredentials(user, authId);
    } catch (...) {
        // A failure of any exception type puts the previous credentials back before the exception
        // continues to the caller.
        RestoreCredentials();
        throw;
    }
}

int32_t SoapManagementServiceSession::LoginWithAuthId(const std::string& /*authId*/, UserInfo& /*user*/) {
    throw NotImplementedException("SoapManagementServiceSession::LoginWithAuthId");
}

void SoapManagementServiceSession::Logout() {
    m_proxy.reset();
    m_partnerName.clear();
    m_userName.clear();
    m_password.clear();
}

void SoapManagementServiceSession::RestoreCredentials() {
    m_partnerName = m_savedPartnerName;
    m_userName = m_savedUserName;
    m_password = m_savedPassword;
}

void SoapManagementServiceSession::StoreResult(int code, const std::string& visa, ManagementServiceProxy& proxy) {
    // A stall cuts the reply short, which the runtime may report by the
    // reply's HTTP status: it is a lost connection all the same.
    if (code != SOAP_OK && SoapCallStalled(proxy.soap)) {
        const std::string waited = DescribeSoapStall(proxy.soap);
        throw NoConnectionException(
            waited.empty() ? "The service stopped answering: its reply came too slowly or not at all" : waited, 206);
    }
    CheckSoapResult(code, proxy.soap);
    // A reply without a visa leaves the one we have: the service did not
    // end the session by leaving the header out.
    if (!visa.empty()) m_visa = visa;
}

UserInfo SoapManagementServiceSession::MakeUserInfoFromVisa() const {
    // Ids read out of a malformed visa would be 0 and address partner 0.
    if (!HasVisaIdentity(m_visa)) {
        throw SpecificException<106>(
            "SoapManagementServiceSession::MakeUserInfoFromVisa: the service's visa does not name a user.");
    }
    const VisaInfo visa = ParseVisa(m_visa);
    UserInfo user;
    user.Id = visa.UserId;
    user.PartnerId = visa.PartnerId;
    user.RoleId = visa.RoleId;
    // Name stays at its default when no user name is stored, e.g. after Logout has cleared it.
    if (!m_userName.empty()) user.Name = OptionalNonEmptyString(m_userName);
    return user;
}

int32_t SoapManagementServiceSession::LoginWithStoredCredentials(UserInfo& user, std::string& authId) {
    // Each log-in builds its own proxy; it replaces m_proxy only on results 0 and 2 and is
    // otherwise destroyed when this method leaves.
    std::unique_ptr<ManagementServiceProxy> fresh = CreateProxy();
    // Saved because StoreResult may overwrite m_visa during the exchange.
    const std::string previousVisa = m_visa;
    std::string newAuthId;
    int32_t result = 0;
    UserInfo newUser;
    try {
        result = LoginExchange(*fresh, newAuthId);
        if (result == 0) newUser = MakeUserInfoFromVisa();
    } catch (...) {
        // A failed log-in leaves the session as it was, visa included.
        m_visa = previousVisa;
        throw;
    }
    // The pending flag is saved before being cleared, so LoginAbort can restore it.
    m_savedDoubleCheckPending = m_doubleCheckPending;
    m_doubleCheckPending = false;
    if (result == 0) {
        m_approvalInProgress = false;
        m_proxy = std::move(fresh);
        user = newUser;
        if (m_loginListener) m_loginListener();
    } else if (result == 2) {
        // The proxy in use is parked, not destroyed, so LoginAbort can reinstate it if approval is
        // abandoned.
        m_previousProxy = std::move(m_proxy);
        m_proxy = std::move(fresh);
        m_doubleCheckPending = true;
        m_approvalInProgress = true;
        authId = newAuthId;
    }
    return result;
}

int32_t SoapManagementServiceSession::LoginExchange(ManagementServiceProxy& proxy, std::string& authId) {
    MethodExecutionTrace trace("Login", "Soap", "");
    // attempt counts from 0 and a retry is made only while it is below m_retryCount. With
    // m_retryCount 2 there are three tries: attempts 0 and 1 sleep and retry, and attempt 2 throws
    // code 209.
    for (uint64_t attempt = 0;; ++attempt) {
        try {
            BeginSoapCallWatch(proxy.soap);
            SoapReplyEndGuard connection(proxy.soap);
            SoapClientContext context(proxy.soap->namespaces);
            // The header is cleared before sending so no visa from an earlier call goes out with
            // the log-in, and cleared again right after the reply's visa is read.
            SoapClientContext::ClearHeader(proxy.soap);
            // A non-zero m_loginMode uses Authenticate, which also sends the application name and
            // version, an approval prompt and the service URL as host; zero uses the plain Login
            // request.
            if (m_loginMode != 0) {
                mansvc__AuthenticateRequest request;
                request.partnerName = m_partnerName;
                request.userName = m_userName;
                request.password = m_password;
                request.applicationInfo.name = m_applicationName;
                request.applicationInfo.version = GetProductVersion(false);
                // Allocated in the local context, so it is released together with that context
                // when the attempt ends.
                request.approvalInfo = soap_new_mansvc__DoubleCkeckedApprovalInfo(&context);
                request.approvalInfo->message = "Do you want to give an access?";
                request.host = m_serviceUrl;
                mansvc__AuthenticateResponse response;
                const int code = proxy.Authenticate(&request, response);
                const std::string visa = SoapClientContext::GetVisa(proxy.soap);
                SoapClientContext::ClearHeader(proxy.soap);
                StoreResult(code, visa, proxy);
                // Hands the objects the proxy's runtime allocated for this reply to the local
                // context, freeing them when it leaves scope instead of leaving them with the
                // proxy.
                soap_delegate_deletion(proxy.soap, &context);
                // InProgress means the service wants approval first, so the caller gets the authId
                // and result 2; any other stage counts as logged in.
                if (response.authenticationStage == mansvc__AuthenticationStage__InProgress) {
                    authId = response.authId;
                    return 2;
                }
                return 0;
            }
            mansvc__LoginRequest request;
            request.partnerName = m_partnerName;
            request.userName = m_userName;
            request.password = m_password;
            mansvc__EmptyResponse response;
            const int code = proxy.Login(&request, response);
            const std::string visa = SoapClientContext::GetVisa(proxy.soap);
            SoapClientContext::ClearHeader(proxy.soap);
            StoreResult(code, visa, proxy);
            soap_delegate_deletion(proxy.soap, &context);
            return 0;
        } catch (const NoConnectionException& failure) {
            // A stalled node of several is left at once for the next one,
            // which may take the log-in: it changes nothing.
            if (m_stallEndsCall && SoapCallStalled(proxy.soap)) {
                LogRecordStart(LogLevel::Debug) << "[SoapManagementServiceSession::Login] Login failed: \""
                                                << failure.what() << "\". The node stalled.";
                throw NodeStalledException(failure.what(), failure.Code(), false);
            }
            // Only lost connections reach this handler; other exception types leave the loop at
            // once without a retry.
            if (attempt >= m_retryCount) {
                LogRecordStart(LogLevel::Debug) << "[SoapManagementServiceSession::Login] Login failed: \""
                                                << failure.what() << "\". Reconnect counter is over.";
                throw NoConnectionException("No connection to service", 209);
            }
            LogRecordStart(LogLevel::Debug) << "[SoapManagementServiceSession] Login failed: \"" << failure.what()
                                            << "\". Reconnecting...";
            GetClock().SleepFor(ManagementRetryPauseMilliseconds(1000));
        }
    }
}

void SoapManagementServiceSession::LoginAbort() {
    // Without an approval in progress there is nothing to abandon.
    if (!m_approvalInProgress) return;
    m_approvalInProgress = false;
    // Moving leaves m_previousProxy empty, and m_approvalInProgress is already false, so a second
    // abort returns early.
    m_proxy = std::move(m_previousProxy);
    m_doubleCheckPending = m_savedDoubleCheckPending;
    RestoreCredentials();
}

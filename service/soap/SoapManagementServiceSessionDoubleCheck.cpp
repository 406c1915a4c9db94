/*
 * Drives a double-check authentication task by its id: it can push a notification, cancel the task
 * or poll its status. Each method first rejects an empty id with CheckDoubleCheckTask, then makes
 * one MakeSoapCall. A poll that finds the task authenticated also switches the session over to the
 * granted user.
 */
#include "base/Exception.h"
#include "service/soap/SoapManagementServiceSession.h"

namespace {

// The service refuses an empty task id anyway; refusing it here keeps the
// session's connections as they are.
void CheckDoubleCheckTask(const char* operation, const std::string& task) {
    // Thrown before a context is made or any proxy is touched, so an empty id causes no attempt,
    // retry or reconnect.
    if (task.empty()) {
        ThrowSpecificException105(MessageStream() << "SoapManagementServiceSession::" << operation
                                                  << ": the authentication id is empty.");
    }
}

}  // namespace

void SoapManagementServiceSession::PushDoubleCheckNotification(const std::string& task) {
    CheckDoubleCheckTask("PushDoubleCheckNotification", task);
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_2_1__PushDoubleCheckNotificationRequest request;
    request.authenticationTaskId = task;
    mansvc_16_2_1__PushDoubleCheckNotificationResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_16_2_1__PushDoubleCheckNotificationRequest* r,
           mansvc_16_2_1__PushDoubleCheckNotificationResponse& s) { return proxy.PushDoubleCheckNotification(r, s); },
        "PushDoubleCheckNotification", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::CancelAuthentication(const std::string& task) {
    CheckDoubleCheckTask("CancelAuthentication", task);
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_2_1__CancelAuthenticationRequest request;
    request.authenticationTaskId = task;
    mansvc_16_2_1__CancelAuthenticationResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_16_2_1__CancelAuthenticationRequest* r,
           mansvc_16_2_1__CancelAuthenticationResponse& s) { return proxy.CancelAuthentication(r, s); },
        "CancelAuthentication", SoapCallKind::Changing, &request, response);
}

DoubleCheckAuthenticationStatus SoapManagementServiceSession::GetDoubleCheckAuthenticationStatus(
    const std::string& task, UserInfo& user) {
    CheckDoubleCheckTask("GetDoubleCheckAuthenticationStatus", task);
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest request;
    request.authenticationTaskId = task;
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest* r,
           mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse& s) {
            return proxy.GetDoubleCheckAuthenticationStatus(r, s);
        },
        "GetDoubleCheckAuthenticationStatus", SoapCallKind::Reading, &request, response);
    // The status fields are filled from the reply; DenyReason is set only when the reply carries
    // one, and otherwise keeps its default.
    DoubleCheckAuthenticationStatus status;
    status.WasPushSent = response.wasPushSent;
    status.Status = DoubleCheckAuthenticationStateFromString(response.authenticationStatus);
    if (response.denyReason != nullptr) status.DenyReason = *response.denyReason;
    // Only an authenticated task changes the session; every other state just returns the status
    // and leaves user as the caller passed it.
    if (status.Status == DoubleCheckAuthenticationState::Authenticated) {
        // Built first: if MakeUserInfoFromVisa throws, m_previousProxy, m_approvalInProgress and
        // user are all still unchanged.
        UserInfo granted = MakeUserInfoFromVisa();
        m_previousProxy.reset();
        m_approvalInProgress = false;
        user = granted;
        // The listener runs last, after the previous proxy is dropped, the approval flag is
        // cleared and user is set, so it sees the finished state.
        if (m_loginListener) m_loginListener();
    }
    return status;
}

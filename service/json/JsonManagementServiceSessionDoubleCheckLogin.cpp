#include "core/config/NotImplementedException.h"
#include "service/json/JsonManagementServiceSession.h"

// This session's Login never leaves a double-check approval pending: it
// signs in at once or fails. So there is no task to push, poll, cancel or
// abandon, and no authentication id to log in with; nothing is sent.

int32_t JsonManagementServiceSession::LoginWithAuthId(const std::string& /*authId*/, UserInfo& /*user*/) {
    throw NotImplementedException("JsonManagementServiceSession::LoginWithAuthId");
}

void JsonManagementServiceSession::PushDoubleCheckNotification(const std::string& /*task*/) {
    throw NotImplementedException("JsonManagementServiceSession::PushDoubleCheckNotification");
}

void JsonManagementServiceSession::CancelAuthentication(const std::string& /*task*/) {
    throw NotImplementedException("JsonManagementServiceSession::CancelAuthentication");
}

DoubleCheckAuthenticationStatus JsonManagementServiceSession::GetDoubleCheckAuthenticationStatus(
    const std::string& /*task*/, UserInfo& /*user*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetDoubleCheckAuthenticationStatus");
}

void JsonManagementServiceSession::LoginAbort() {
    throw NotImplementedException("JsonManagementServiceSession::LoginAbort");
}

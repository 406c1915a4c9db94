/*
 * Layers the restore client's calls. SynchronousJsonRpcCaller blocks on the channel.
 * RestoreServiceAuthenticator sends its own "Login" through itself, since its RestoreServiceLogin
 * is built over *this, and so catches the login visa in Call. AuthenticatedJsonCaller asks it for
 * a visa on first use and drops its own visa on FraudVisaException, so that the next try logs in
 * again.
 */
#include "service/restore/RestoreServiceCallers.h"

#include "core/util/RetryableAction.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonRpcWaitedCall.h"
#include "service/json/JsonStubs.h"

void SynchronousJsonRpcCaller::Call(const std::string& visaSent, const std::string& method,
                                    const Json::Value& params, Json::Value& reply, std::string& visaReceived) {
    // visaReceived is written only after the call returns, so one string may serve as both
    // visaSent and visaReceived.
    std::string visa;
    reply = CallAndWait(m_channel, visaSent, method, params, m_waitLimit, visa);
    visaReceived = visa;
}

void RestoreServiceLogin::Login(const std::string& deviceName, const std::string& devicePassword) {
    Json::Value params;
    JsonSerialization::WriteStringMember(deviceName, "deviceName", params);
    JsonSerialization::WriteStringMember(devicePassword, "devicePassword", params);
    // The reply's "result" says nothing the visa does not.
    JsonStub::Call(m_caller, "Login", params);
}

std::string RestoreServiceAuthenticator::Login() {
    m_login.Login(m_deviceName, m_devicePassword);
    // Call updated m_loginVisa during the login if the reply carried a visa.
    return m_loginVisa;
}

void RestoreServiceAuthenticator::Call(const std::string& method, const Json::Value& params, Json::Value& reply) {
    std::string visa;
    m_caller.Call(m_loginVisa, method, params, reply, visa);
    if (!visa.empty()) m_loginVisa = visa;
}

void AuthenticatedJsonCaller::Call(const std::string& method, const Json::Value& params, Json::Value& reply) {
    const auto attempt = [&] {
        if (!m_visa) m_visa = m_authenticator->Login();
        std::string visa = *m_visa;
        m_caller.Call(visa, method, params, reply, visa);
        // A reply without a visa leaves the current one in force.
        if (!visa.empty()) m_visa = visa;
    };
    const auto dropVisa = [&] { m_visa.reset(); };
    RunRetryable<Security::AuthenticationHelper::FraudVisaException>(attempt, dropVisa, kAttemptsLimit,
                                                                     RetryDelays{1, 1});
}

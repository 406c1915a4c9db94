#pragma once

#include <json/value.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "service/json/IJsonMethodCaller.h"
#include "service/json/JsonRpcHandlers.h"

// The retried failures of the restore client carry no time limit of their
// own: only their attempts limits end the retry.
inline bool HasTimeLimit(const SpecificException<14000>&) { return false; }
inline int64_t GetTimeLimit(const SpecificException<14000>&) { return -1; }
namespace Security::AuthenticationHelper {
inline bool HasTimeLimit(const FraudVisaException&) { return false; }
inline int64_t GetTimeLimit(const FraudVisaException&) { return -1; }
}  // namespace Security::AuthenticationHelper

// Turns the channel's queued call into a blocking one. The wait is bounded
// so that a worker that never reports cannot hang the caller for ever.
class SynchronousJsonRpcCaller {
public:
    // Longer than the channel's own limit with all its retries.
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{15 * 60 * 1000};

    explicit SynchronousJsonRpcCaller(IJsonRpcChannel& channel,
                                      std::chrono::milliseconds waitLimit = kDefaultWaitLimit)
        : m_channel(channel), m_waitLimit(waitLimit) {}
    virtual ~SynchronousJsonRpcCaller() = default;

    // visaReceived gets the reply's visa (empty when it had none).
    virtual void Call(const std::string& visaSent, const std::string& method, const Json::Value& params,
                      Json::Value& reply, std::string& visaReceived);

private:
    IJsonRpcChannel& m_channel;
    std::chrono::milliseconds m_waitLimit;
};

// The device login: "Login" with the device's name and password.
class RestoreServiceLogin {
public:
    explicit RestoreServiceLogin(IJsonMethodCaller& caller) : m_caller(caller) {}
    virtual ~RestoreServiceLogin() = default;

    virtual void Login(const std::string& deviceName, const std::string& devicePassword);

private:
    IJsonMethodCaller& m_caller;
};

// Holds the device's credentials and the visa of its own "Login" calls.
class RestoreServiceAuthenticator : public IJsonMethodCaller {
public:
    RestoreServiceAuthenticator(std::string deviceName, std::string devicePassword,
                                SynchronousJsonRpcCaller& caller)
        : m_deviceName(std::move(deviceName)),
          m_devicePassword(std::move(devicePassword)),
          m_login(*this),
          m_caller(caller) {}

    // Logs the device in and returns the visa it got.
    virtual std::string Login();
    // Calls with the login visa, which the reply's visa replaces.
    void Call(const std::string& method, const Json::Value& params, Json::Value& reply) override;

private:
    std::string m_deviceName;
    std::string m_devicePassword;
    RestoreServiceLogin m_login;
    SynchronousJsonRpcCaller& m_caller;
    std::string m_loginVisa;
};

// Logs in on first use, calls with the visa it holds, and on a rejected
// visa (405) drops it and logs in again: at most 3 tries in all.
class AuthenticatedJsonCaller : public IJsonMethodCaller {
public:
    static constexpr uint64_t kAttemptsLimit = 2;

    AuthenticatedJsonCaller(SynchronousJsonRpcCaller& caller, std::unique_ptr<RestoreServiceAuthenticator> login)
        : m_caller(caller), m_authenticator(std::move(login)) {}

    void Call(const std::string& method, const Json::Value& params, Json::Value& reply) override;

private:
    SynchronousJsonRpcCaller& m_caller;
    std::unique_ptr<RestoreServiceAuthenticator> m_authenticator;
    std::optional<std::string> m_visa;
};

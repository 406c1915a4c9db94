#include "service/json/JsonManagementServiceSession.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"
#include "core/config/ManagementReconnectPause.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/HttpBasics.h"
#include "core/util/IClock.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "core/util/Uri.h"
#include "net/http/TransferTimedOutException.h"
#include "net/management/StalledManagementNodes.h"
#include "model/VisaInfo.h"
#include "service/json/JsonRpcException.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/UserJson.h"

namespace {

// The waits between attempts of a session call: 250 ms, doubling, at most 4 s.
int64_t SessionRetryWait(uint64_t attempt) {
    return std::min<int64_t>(int64_t{250} << std::min<uint64_t>(attempt - 1, 4), 4000);
}

// Whether the status leaves open that the service carried out the request:
// a 408 or a 5xx other than 503 comes once the request has arrived, and
// unless the service itself says what failed (a JSON-RPC error in the
// body), it may have acted. A 503 or any other 4xx refuses the request
// before it is processed.
bool StatusLeavesRequestOpen(const Http::HttpException& failure) {
    const int32_t status = failure.Status();
    return MayFollowTheRequestsWork(status) &&
           dynamic_cast<const JsonRpc::ServiceErrorStatusException*>(&failure) == nullptr;
}

// A read may be repeated after a 502, 503 or 504; a change only after a
// 503, a refusal before any work. 4xx never.
bool IsRetryableSessionStatus(const std::string& method, const Http::HttpException& failure) {
    const int32_t status = failure.Status();
    if (IsRepeatableJsonRpcMethod(method)) return status == 502 || status == 503 || status == 504;
    return status == 503;
}

// Whether another management node may be asked instead: this one could not
// be reached and the request surely did not leave (or may run twice), it
// refused before any work (a status IsRetryableSessionStatus repeats), or
// the service says the node's database does not fit (6305).
bool IsNodeSwitchFailure(const std::string& method, const Exception& failure) {
    if (const auto* lost = dynamic_cast<const NoConnectionException*>(&failure)) {
        return MayRetryJsonRpcCall(method, *lost);
    }
    if (const auto* http = dynamic_cast<const Http::HttpException*>(&failure)) {
        return IsRetryableSessionStatus(method, *http);
    }
    return failure.Code() == 6305;
}

// The text of a reply that came but could not be used: for a changing call
// it names the call and says that the change may have been made.
std::string ReplyFailureText(const std::string& method, const std::string& failure, bool serviceAnswered) {
    if (!serviceAnswered || IsRepeatableJsonRpcMethod(method)) return failure;
    return ChangeMayHaveBeenMadeText(JsonRpcCallScope(method), failure);
}

class ReauthenticationScope {
public:
    explicit ReauthenticationScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ReauthenticationScope() { m_flag = false; }
    ReauthenticationScope(const ReauthenticationScope&) = delete;
    ReauthenticationScope& operator=(const ReauthenticationScope&) = delete;

private:
    bool& m_flag;
};

NetworkAddress JsonNodeAddress(const std::string& url) {
    const Uri uri = Uri::Parse(url);
    return NetworkAddress(uri.Host, uri.Port);
}

std::vector<std::unique_ptr<JsonRpcClient>> OneNode(std::unique_ptr<JsonRpcClient> connection) {
    std::vector<std::unique_ptr<JsonRpcClient>> nodes;
    nodes.push_back(std::move(connection));
    return nodes;
}

}  // namespace

JsonManagementServiceSession::JsonManagementServiceSession(std::unique_ptr<JsonRpcClient> connection, std::string visa,
                                                           IManagementLoginObserver* observer, uint64_t attempts)
    : JsonManagementServiceSession(OneNode(std::move(connection)), std::move(visa), observer, attempts) {}

JsonManagementServiceSession::JsonManagementServiceSession(std::vector<std::unique_ptr<JsonRpcClient>> nodes,
                                                           std::string visa, IManagementLoginObserver* observer,
                                                           uint64_t attempts)
    : m_nodes(std::move(nodes)), m_visa(std::move(visa)), m_observer(observer), m_attempts(attempts) {
    if (m_nodes.empty()) throw Exception("JsonManagementServiceSession: no management node to call.", 102);
    for (const auto& node : m_nodes) m_addresses.push_back(JsonNodeAddress(node->Url()));
}

void JsonManagementServiceSession::Call(const std::string& method, const Json::Value& params, Json::Value& result) {
    const std::chrono::milliseconds started = GetClock().Now();
    std::string lastError;
    // Every node once at most: the one that served last, then the others,
    // those that stalled in this run last.
    const std::vector<size_t> walk = WalkOrder();
    for (size_t step = 0; step < walk.size(); ++step) {
        m_node = walk[step];
        try {
            CallOnNode(method, params, result, started);
            return;
        } catch (const Exception& failure) {
            // With one node its own failure is the answer.
            if (m_nodes.size() == 1 || !IsNodeSwitchFailure(method, failure)) {
                // Even when this call ends here, the next one does not start
                // where it stalled.
                if (m_nodeStalled) m_node = walk[(step + 1) % walk.size()];
                throw;
            }
            LogRecordStart(LogLevel::Warning) << "Operation [" << method << "] failed for node "
                                              << m_nodes[m_node]->Url() << ". Error: " << failure.what();
            lastError = failure.what();
        }
    }
    m_node = walk.front();
    throw ManagementServiceUnavailableException("Management service unavailable. Error: " + lastError);
}

std::vector<size_t> JsonManagementServiceSession::WalkOrder() const {
    std::vector<size_t> walk;
    for (size_t offset = 0; offset < m_nodes.size(); ++offset)
        walk.push_back((m_node + offset) % m_nodes.size());
    PutStalledManagementNodesLast(walk, [this](size_t node) { return m_addresses[node]; });
    return walk;
}

bool JsonManagementServiceSession::FailOverBudgetSpent(std::chrono::milliseconds started) const {
    return GetClock().Now() - started >= m_failOverBudget;
}

void JsonManagementServiceSession::CallOnNode(const std::string& method, const Json::Value& params,
                                              Json::Value& result, std::chrono::milliseconds started) {
    m_nodeStalled = false;
    for (uint64_t attempt = 1;; ++attempt) {
        try {
            std::string newVisa;
            m_nodes[m_node]->CallWithVisa(m_visa, method, params, result, newVisa);
            // A reply without a visa leaves the session signed in with the current one.
            if (!newVisa.empty()) m_visa = std::move(newVisa);
            return;
        } catch (const JsonRpc::JsonRpcException& failure) {
            const bool unreadable =
                dynamic_cast<const JsonRpc::UnreadableReplyException*>(&failure) != nullptr;
            throw Exception(
                ReplyFailureText(method, std::string("Protocol error: ") + failure.what(), unreadable), 211);
        } catch (const SpecificException<106>& failure) {
            // A reply without "result": the service answered all the same.
            throw Exception(ReplyFailureText(method, std::string("Protocol error: ") + failure.what(), true),
                            211);
        } catch (const ReplyRefusedException& failure) {
            throw ReplyRefusedException(ReplyFailureText(method, failure.what(), true), failure.Code());
        } catch (const NoConnectionException& failure) {
            m_nodeStalled = dynamic_cast<const TransferTimedOutException*>(&failure) != nullptr;
            if (m_nodeStalled) RememberStalledManagementNode(m_addresses[m_node]);
            if (!MayRetryJsonRpcCall(method, failure)) {
                throw NoConnectionException(ChangeMayHaveBeenMadeText(JsonRpcCallScope(method), failure.what()),
                                            failure.Code());
            }
            // A node that stalled has had its chance: the next node gets the call.
            if (m_nodeStalled || attempt >= m_attempts || FailOverBudgetSpent(started)) throw;
            LogChangingCallSentAgain(method, failure);
            WaitBeforeRetry(attempt);
        } catch (const Http::HttpException& failure) {
            if (attempt >= m_attempts || !IsRetryableSessionStatus(method, failure) ||
                FailOverBudgetSpent(started)) {
                if (!IsRepeatableJsonRpcMethod(method) && StatusLeavesRequestOpen(failure)) {
                    throw Http::HttpException(
                        ChangeMayHaveBeenMadeText(JsonRpcCallScope(method), failure.what()), failure.Status());
                }
                throw;
            }
            LogChangingCallSentAgain(method, failure);
            WaitBeforeRetry(attempt);
        } catch (const Security::AuthenticationHelper::FraudVisaException&) {
            throw;
        } catch (const Exception& failure) {
            if (attempt >= m_attempts || failure.Code() != 1701 || m_userName.empty() || m_reauthenticating) throw;
            {
                const ReauthenticationScope scope(m_reauthenticating);
                CallLogin(m_partner, m_userName, m_password);
            }
            LogRecordStart(LogLevel::Debug) << "Reauthenticated.";
        }
    }
}

void JsonManagementServiceSession::LogChangingCallSentAgain(const std::string& method, const Exception& failure) {
    // Only a failure that proves the service did not take the call lets a
    // changing call go out again; the operator sees each time it does.
    if (IsRepeatableJsonRpcMethod(method)) return;
    LogRecordStart(LogLevel::Warning) << "JSON-RPC call " << method
                                      << " is sent again: the service did not take it. Error: " << failure.what();
}

void JsonManagementServiceSession::WaitBeforeRetry(uint64_t attempt) {
    LogRecordStart(LogLevel::Debug) << "Management service is unavailable. Retrying...";
    GetClock().SleepFor(ManagementRetryPauseMilliseconds(SessionRetryWait(attempt)));
}

UserInfo JsonManagementServiceSession::CallLogin(const std::string& partner, const std::string& userName,
                                                 const std::string& password) {
    Json::Value params;
    JsonSerialization::WriteStringMember(partner, "partner", params);
    JsonSerialization::WriteStringMember(userName, "username", params);
    JsonSerialization::WriteStringMember(password, "password", params);
    return JsonStub::ReadRecord<UserInfo>(JsonStub::Call(*this, "Login", params), &UserInfoJson::Read);
}

int32_t JsonManagementServiceSession::Login(const std::string& partnerName, const std::string& userName,
                                            const std::string& password, std::string& /*authId*/, UserInfo& user) {
    m_partner = partnerName;
    m_userName = userName;
    m_password = password;
    user = CallLogin(partnerName, userName, password);
    // Commands address their partner by the ids in the visa; a visa without
    // them would quietly read as partner 0.
    if (!HasVisaIdentity(m_visa)) {
        throw SpecificException<106>("JsonManagementServiceSession::Login: the service's visa does not name a user.");
    }
    if (m_observer != nullptr) m_observer->OnLogin();
    return 0;
}

void JsonManagementServiceSession::Logout() { m_visa.clear(); }

std::string JsonManagementServiceSession::GetCurrentVisa() { return m_visa; }

void JsonManagementServiceSession::SetCurrentVisa(const std::string& visa) { m_visa = visa; }

// Replies are JSON; there are no XML namespaces to be lenient about.
void JsonManagementServiceSession::IgnoreNamespaces() {}

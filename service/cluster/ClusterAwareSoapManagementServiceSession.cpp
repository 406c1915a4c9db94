/*
 * Implements the cluster-aware management session, which holds one per-node SOAP session at a time
 * and moves between nodes listed by an IManagementNodeProvider. RefreshNodes asks the provider to
 * refresh at most every 14400 s (four hours) and then enumerates locations. NextNode takes the
 * next node from that enumeration and builds its session with CreateSession; it skips nodes that
 * stalled and, once the fail-over budget is spent, nodes already asked. LeaveStalledNode reports a
 * stalled node and drops its session. IsNodeSwitchError decides whether a failure may move a call
 * on, and ThrowNoNodeLeft ends the call when nothing is left. Credentials, visa and timeouts
 * stored on the object shape every session that CreateSession builds.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

#include <algorithm>
#include <chrono>

#include "core/config/BrandingConfig.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/IClock.h"
#include "core/util/RetryableActionException.h"
#include "net/management/StalledManagementNodes.h"
#include "service/soap/RequestNotSentException.h"
#include "service/soap/SoapManagementServiceSession.h"

namespace {

// The node list is rebuilt at most this often.
constexpr int64_t kNodeRefreshIntervalSeconds = 14400;
// This is the one error code that lets IsNodeSwitchError move a call that failed without a
// connection loss.
constexpr int32_t kClusterRevisionIncompatibility = 6305;

// On the steady clock: a changed system date neither forces nor skips a refresh.
int64_t ClusterNowSeconds() { return std::chrono::duration_cast<std::chrono::seconds>(GetClock().Now()).count(); }

}  // namespace

// Delegates with an empty visa, so CreateSession takes the credential branch and logs in with the
// partner, user and password stored by Login.
ClusterAwareSoapManagementServiceSession::ClusterAwareSoapManagementServiceSession(
    IManagementNodeProvider* nodeProvider, std::string applicationName, LoginCallback loginCallback,
    int32_t doubleCheck, const BrandingIdentityPair* identity, const SessionOptions& options, uint64_t retryCount)
    : ClusterAwareSoapManagementServiceSession(nodeProvider, std::string(), std::move(applicationName),
                                               std::move(loginCallback), doubleCheck, identity, options, retryCount) {}

// identity is kept as a pointer, not copied, and CreateSession dereferences it later, so a
// non-null identity must outlive this object. The refresh clock starts here, so the first provider
// refresh comes only after 14400 s; until then RefreshNodes enumerates whatever the provider
// already holds.
ClusterAwareSoapManagementServiceSession::ClusterAwareSoapManagementServiceSession(
    IManagementNodeProvider* nodeProvider, std::string visa, std::string applicationName, LoginCallback loginCallback,
    int32_t doubleCheck, const BrandingIdentityPair* identity, const SessionOptions& options, uint64_t retryCount)
    : m_nodeProvider(nodeProvider),
      m_applicationName(std::move(applicationName)),
      m_loginCallback(std::move(loginCallback)),
      m_doubleCheck(doubleCheck),
      m_identity(identity),
      m_sessionOptions(options),
      m_retryCount(retryCount),
      m_visa(std::move(visa)),
      m_lastRefreshSeconds(ClusterNowSeconds()) {}

ClusterAwareSoapManagementServiceSession::~ClusterAwareSoapManagementServiceSession() = default;

std::string ClusterAwareSoapManagementServiceSession::MakeNodeServiceUrl(const ManagementNodeLocation& node) {
    // The branding file is loaded quietly on every call; nothing is cached between nodes.
    const std::string brandingFile = BrandingConfig::Load(std::string(), BrandingConfig::kLoadQuietly);
    const std::string path = BrandingConfig::GetParameterOr(brandingFile, 23, "manserv");
    Uri uri = Uri::Parse("https://" + node.Address.ToString());
    uri.AppendPath(path);
    return uri.ToString();
}

std::unique_ptr<ISoapManagementServiceSession> ClusterAwareSoapManagementServiceSession::CreateSession(
    const ManagementNodeLocation& node) const {
    // A set m_sessionCreator takes over entirely: no URL, credentials, timeouts or stall setting
    // are applied to what it returns.
    if (m_sessionCreator) return m_sessionCreator(node);
    const std::string url = MakeNodeServiceUrl(node);
    // A null identity becomes a default-constructed BrandingIdentityPair, so the session is always
    // given a value.
    const BrandingIdentityPair identity = m_identity != nullptr ? *m_identity : BrandingIdentityPair();
    std::unique_ptr<SoapManagementServiceSession> session;
    // A non-empty visa replaces partner, user and password. Otherwise the credentials stored by
    // Login are used, and m_ignoreNamespaces applies only on this branch.
    if (!m_visa.empty()) {
        session = std::make_unique<SoapManagementServiceSession>(SoapManagementServiceSession::WithVisa{}, url, m_visa,
                                                                 m_applicationName, m_loginCallback, m_doubleCheck,
                                                                 identity, m_sessionOptions, m_retryCount);
    } else {
        session = std::make_unique<SoapManagementServiceSession>(
            url, m_partnerName, m_userName, m_password, m_applicationName, m_loginCallback, m_doubleCheck, identity,
            m_sessionOptions, m_retryCount, m_ignoreNamespaces);
    }
    // Timeouts set for this node, keyed by its address string, take priority over the shared
    // m_timeouts. If neither is set, the session keeps its own defaults.
    if (const auto own = m_nodeTimeouts.find(node.Address.ToString()); own != m_nodeTimeouts.end()) {
        session->SetCallTimeouts(own->second);
    } else if (m_timeouts) {
        session->SetCallTimeouts(*m_timeouts);
    }
    // A silent node costs one stall, not one per attempt: the next node
    // gets the call.
    session->SetStallEndsCall(true);
    return session;
}

void ClusterAwareSoapManagementServiceSession::SetNodeCallTimeouts(const NetworkAddress& node,
                                                                   const SoapCallTimeouts& timeouts) {
    // The timeouts are stored for sessions built later. They are applied at once only if this node
    // is the current one.
    m_nodeTimeouts[node.ToString()] = timeouts;
    if (!(m_node.Address == node)) return;
    // The dynamic_cast skips current sessions that are not a SoapManagementServiceSession, such as
    // ones from m_sessionCreator.
    if (auto* current = dynamic_cast<SoapManagementServiceSession*>(m_session.get())) {
        current->SetCallTimeouts(timeouts);
    }
}

std::unique_ptr<IForwardIterator<ManagementNodeLocation>> ClusterAwareSoapManagementServiceSession::RefreshNodes() {
    const int64_t now = ClusterNowSeconds();
    // For example, with the last refresh at 1000 s: at 15401 s, 1000 + 14400 = 15400 < 15401, so
    // the provider refreshes; at exactly 15400 s it does not. The enumeration is taken whether or
    // not a refresh happened.
    if (m_lastRefreshSeconds + kNodeRefreshIntervalSeconds < now) {
        m_nodeProvider->Refresh(ProxySettings());
        m_lastRefreshSeconds = now;
    }
    return m_nodeProvider->EnumerateLocations();
}

bool ClusterAwareSoapManagementServiceSession::NextNode(NodeIteration& iteration) {
    // A kept session is used only once: it is moved out of iteration, so the next call goes on to
    // the enumerator.
    if (iteration.keptSession) {
        m_node = iteration.keptNode;
        m_session = std::move(iteration.keptSession);
        iteration.asked.push_back(m_node);
        return true;
    }
    // This is a linear search by equality, fine for the small lists of one iteration.
    const auto listed = [](const std::vector<ManagementNodeLocation>& nodes, const ManagementNodeLocation& node) {
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    };
    ManagementNodeLocation next;
    do {
        // false means the enumeration ran out, with every remaining node skipped or none listed.
        if (!iteration.enumerator->Next(next)) return false;
    } while (listed(iteration.stalled, next) || (iteration.budgetSpent && listed(iteration.asked, next)));
    // The node is recorded as asked before its session is built, so a node whose CreateSession
    // throws still counts as asked.
    iteration.asked.push_back(next);
    // The node is named current only once its session exists, so that a
    // failed creation leaves node and session belonging together.
    std::unique_ptr<ISoapManagementServiceSession> session = CreateSession(next);
    m_session = std::move(session);
    m_node = next;
    return true;
}

// m_node must be read for the reports and the stalled list before it is reset. Afterwards there is
// no current session until NextNode picks one.
void ClusterAwareSoapManagementServiceSession::LeaveStalledNode(NodeIteration& iteration) {
    RememberStalledManagementNode(m_node.Address);
    m_nodeProvider->MarkFailed(m_node);
    iteration.stalled.push_back(m_node);
    m_session.reset();
    m_node = ManagementNodeLocation();
}

bool ClusterAwareSoapManagementServiceSession::IsNodeSwitchError(const Exception& failure, SoapCallKind kind) {
    if (dynamic_cast<const NoConnectionException*>(&failure) != nullptr) {
        // An adding or removing call may have been carried out before the
        // connection broke: sending it to another node could do it twice.
        // One that never left (a refused connection, a failed log-in) may go.
        if (const auto* stalled = dynamic_cast<const NodeStalledException*>(&failure)) {
            // A Reading call that stalls may switch. A Changing call that stalls may switch only
            // if its request cannot have arrived.
            return kind != SoapCallKind::Changing || !stalled->RequestMayHaveArrived();
        }
        // Any other connection loss lets a Changing call switch only when it is a
        // RequestNotSentException.
        return kind != SoapCallKind::Changing || dynamic_cast<const RequestNotSentException*>(&failure) != nullptr;
    }
    // Failures that are not connection losses switch only with code 6305, whatever the call kind.
    return failure.Code() == kClusterRevisionIncompatibility;
}

void ClusterAwareSoapManagementServiceSession::LogNodeFailure(const char* operationName,
                                                              const ManagementNodeLocation& node,
                                                              const Exception& failure) {
    LogRecordStart(LogLevel::Warning) << "Operation [" << operationName << "] failed for node "
                                      << node.Address.ToString() << ". Error: " << failure.what();
}

bool ClusterAwareSoapManagementServiceSession::FailOverBudgetSpent(const char* operationName,
                                                                   std::chrono::milliseconds start,
                                                                   NodeIteration& iteration) const {
    // Once spent, the flag latches: later checks return true without reading the clock, and the
    // warning is logged once per iteration.
    if (iteration.budgetSpent) return true;
    // start must come from the same clock as GetClock().Now().
    const std::chrono::milliseconds spent = GetClock().Now() - start;
    if (spent < m_failOverBudget) return false;
    iteration.budgetSpent = true;
    // The division truncates: a 30000 ms budget spent after 31500 ms logs as 30 s and 31 s.
    LogRecordStart(LogLevel::Warning) << "Operation [" << operationName << "]: the fail-over's time budget of "
                                      << m_failOverBudget.count() / 1000 << " s is spent after "
                                      << spent.count() / 1000 << " s; only nodes not yet asked are tried.";
    return true;
}

void ClusterAwareSoapManagementServiceSession::ThrowNoNodeLeft(const std::string& lastError) {
    // lastError is appended to a fixed message, and the exception ends the call.
    throw ManagementServiceUnavailableException("Management service unavailable. Error: " + lastError);
}

int32_t ClusterAwareSoapManagementServiceSession::Login(const std::string& partnerName, const std::string& userName,
                                                        const std::string& password, std::string& authId,
                                                        UserInfo& user) {
    // Stored first: every per-node session made from now on logs in with
    // them, also when this log-in fails.
    m_partnerName = partnerName;
    m_userName = userName;
    m_password = password;
    // The stored credentials reach only sessions that CreateSession builds later without a visa.
    // The current session, if any, gets them through this call alone.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::Login", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ISessionLogin&>(node).Login(partnerName, userName, password, authId,
                                                                          user);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetCurrentVisa() {
    // The visa methods belong to ISoapManagementServiceSession itself, so no cast is needed.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetCurrentVisa", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) { return node.GetCurrentVisa(); });
}

void ClusterAwareSoapManagementServiceSession::SetCurrentVisa(const std::string& visa) {
    // The visa is set on the node session that runs the call and is not stored in m_visa, so
    // sessions built later for other nodes do not receive it from here.
    CallOnNodes("ClusterAwareSoapManagementServiceSession::SetCurrentVisa", SoapCallKind::Reading,
                [&](ISoapManagementServiceSession& node) { node.SetCurrentVisa(visa); });
}

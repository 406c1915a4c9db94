#pragma once

// The fail-over loop of ClusterAwareSoapManagementServiceSession; included
// by its header.

#include <chrono>
#include <type_traits>
#include <utility>

#include "base/Exception.h"
#include "core/util/IClock.h"
#include "service/soap/RequestNotSentException.h"

template <typename Call>
auto ClusterAwareSoapManagementServiceSession::CallOnNodes(const char* operationName, SoapCallKind kind, Call call)
    -> decltype(call(std::declval<ISoapManagementServiceSession&>())) {
    std::string lastError;
    const std::chrono::milliseconds started = GetClock().Now();
    // Refreshing and enumerating come first: when they fail, no node has
    // been touched and the session keeps its per-node session.
    NodeIteration iteration;
    iteration.enumerator = RefreshNodes();
    iteration.keptSession = std::move(m_session);
    iteration.keptNode = m_node;
    // Only the call itself is guarded: a failure to pick the next node or
    // to make its session leaves unchanged. Every listed node is asked at
    // least once; the budget ends the walk only for nodes asked already.
    while (NextNode(iteration)) {
        try {
            return call(*m_session);
        } catch (const Exception& failure) {
            lastError = failure.what();
            LogNodeFailure(operationName, m_node, failure);
            const bool stalled = dynamic_cast<const NodeStalledException*>(&failure) != nullptr;
            // Whatever the call does next: a stalled node is not asked again
            // in this walk, nor first by the next call.
            if (stalled) LeaveStalledNode(iteration);
            if (!IsNodeSwitchError(failure, kind)) throw;
            if (!stalled) m_nodeProvider->MarkFailed(m_node);
            // Spent: the nodes not yet asked are still asked, once each.
            FailOverBudgetSpent(operationName, started, iteration);
        }
    }
    ThrowNoNodeLeft(lastError);
}

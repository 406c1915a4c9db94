/*
 * Walks the provider's nodes, running the action on each until one run returns.
 * ClassifyNodeFailure sorts each failure into moving on, moving on unless the list is used up, or
 * ending the walk. A node is marked failed with the provider before the next one is fetched. A
 * node whose transfer timed out is also recorded process-wide.
 */
#include "net/management/RunOnManagementNodes.h"

#include <memory>
#include <utility>

#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"
#include "net/http/TransferTimedOutException.h"
#include "net/management/ManagementNodeExceptions.h"
#include "net/management/StalledManagementNodes.h"

namespace {

constexpr int32_t kClusterDatabaseRevisionIncompatibility = 6305;

// NextNode moves on and ends with ManagementServiceUnavailableException when no node is left;
// NextNodeOrRethrow moves on but rethrows the refusal itself when none is left; Rethrow ends the
// walk with the failure as it is.
enum class NodeFailureOutcome { NextNode, NextNodeOrRethrow, Rethrow };

// Sorts the failure being handled; logs the lines the operators rely on.
NodeFailureOutcome ClassifyNodeFailure(const ManagementNodeLocation& node) {
    // The bare throw rethrows the exception being handled, so this must only be called inside a
    // catch block. The clauses are tried in order, so the types above take precedence over the
    // Exception clause.
    try {
        throw;
    } catch (const NoConnectionException& failure) {
        // Only a timed-out transfer records the node as stalled; other connection failures just
        // move the walk on.
        if (dynamic_cast<const TransferTimedOutException*>(&failure) != nullptr) {
            RememberStalledManagementNode(node.Address);
        }
        LogRecordStart(LogLevel::Warning)
            << "Connection to management node (" << node.Address.ToString()
            << ") failed, switching to next node. Error: " << failure.what();
        return NodeFailureOutcome::NextNode;
    } catch (const UnauthorizedException&) {
        return NodeFailureOutcome::NextNodeOrRethrow;
    } catch (const ManagementNodeHelper::ManagementNodeAuthenticationException&) {
        return NodeFailureOutcome::NextNodeOrRethrow;
    } catch (const Exception& failure) {
        LogRecordStart(LogLevel::Warning) << "Operation on management node ("
                                          << node.Address.ToString()
                                          << ") failed. Error: " << failure.what();
        // Error 6305 moves on to the next node; every other code ends the walk.
        return failure.Code() == kClusterDatabaseRevisionIncompatibility
                   ? NodeFailureOutcome::NextNode
                   : NodeFailureOutcome::Rethrow;
    }
}

}  // namespace

void RunOnManagementNodes(IManagementNodeProvider& provider, ManagementNodeAction action) {
    const std::unique_ptr<IForwardIterator<ManagementNodeLocation>> nodes =
        provider.EnumerateLocations();
    ManagementNodeLocation node;
    // An empty node list fails at once, before any action runs.
    if (!nodes->Next(node)) throw ManagementServiceUnavailableException(kManagementServiceUnavailableText);
    for (;;) {
        NodeFailureOutcome outcome;
        try {
            action(node);
            return;
        } catch (const Exception&) {
            outcome = ClassifyNodeFailure(node);
            // The bare throw keeps the original exception and its type.
            if (outcome == NodeFailureOutcome::Rethrow) throw;
            provider.MarkFailed(node);
            // With no node left after a credentials refusal, the caller gets that refusal rather
            // than the unavailable error.
            if (outcome == NodeFailureOutcome::NextNodeOrRethrow && !nodes->Next(node)) throw;
        }
        // The unavailable error is thrown after the catch block has ended. For nodes A and B that
        // both time out: A gives NextNode and Next yields B; B gives NextNode and Next returns
        // false, so the walk throws.
        if (outcome == NodeFailureOutcome::NextNode && !nodes->Next(node)) {
            throw ManagementServiceUnavailableException(kManagementServiceUnavailableText);
        }
    }
}

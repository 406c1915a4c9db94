/*
 * Wraps JsonRestoreServiceManager in a client that builds its own call chain and retries the
 * service's internal error. The constructor stacks channel, SynchronousJsonRpcCaller,
 * AuthenticatedJsonCaller (whose authenticator uses the same synchronous caller) and the manager,
 * each holding a reference to the one below; the destructor takes them down from the top. Every
 * query runs through Retried, which repeats the manager call only when it fails with code 14000.
 */
#include "service/restore/RestoreSyncClient.h"

#include <utility>

#include "core/util/RetryableAction.h"

namespace RestoreManager {

SyncClient::SyncClient(std::unique_ptr<IJsonRpcChannel> channel, const std::string& deviceName,
                       const std::string& devicePassword)
    : m_channel(std::move(channel)) {
    // Each layer is built after the one it refers to, so this order must be kept.
    m_synchronousCaller = std::make_unique<SynchronousJsonRpcCaller>(*m_channel);
    auto authenticator =
        std::make_unique<RestoreServiceAuthenticator>(deviceName, devicePassword, *m_synchronousCaller);
    m_authenticatedCaller = std::make_unique<AuthenticatedJsonCaller>(*m_synchronousCaller, std::move(authenticator));
    m_manager = std::make_unique<JsonRestoreServiceManager>(*m_authenticatedCaller);
}

SyncClient::~SyncClient() {
    // Top layer first: each member refers to the next, so resetting in this order never leaves a
    // layer holding a reference to a destroyed one, whatever order the members are declared in.
    m_manager.reset();
    m_authenticatedCaller.reset();
    m_synchronousCaller.reset();
    m_channel.reset();
}

template <typename Operation>
auto SyncClient::Retried(Operation&& operation) const {
    // Only the service's internal error is worth another try; its failure
    // is retyped so that the retry can tell it from all others.
    const auto attempt = [&] {
        try {
            // A manager call goes through AuthenticatedJsonCaller, which has its own retries on a
            // rejected visa; those run inside each attempt here.
            return operation(static_cast<const IRestoreServiceManager&>(*m_manager));
        } catch (const Exception& failure) {
            // Other Exception codes, and anything not derived from Exception, are rethrown
            // unchanged and are not of the retried type.
            if (failure.Code() == 14000) throw SpecificException<14000>(failure.what());
            throw;
        }
    };
    // NoRetryHook: nothing needs resetting between attempts, unlike the visa drop in
    // AuthenticatedJsonCaller.
    return RunRetryable<SpecificException<14000>>(attempt, NoRetryHook{}, kAttemptsLimit,
                                                  RetryDelays{kFirstWaitMilliseconds / 2, kLongestWaitMilliseconds});
}

std::unique_ptr<IForwardIterator<Session>> SyncClient::EnumerateSessions() const {
    // Retried covers only the call that returns the iterator; whatever the iterator does
    // afterwards runs outside the retry.
    return Retried([&](const IRestoreServiceManager& manager) { return manager.EnumerateSessions(); });
}

std::unique_ptr<IForwardIterator<CabinetInfo>> SyncClient::EnumerateCabinets(const Range& dataRange) const {
    // Retried runs the lambda before it returns, so capturing the arguments by reference outlives
    // none of them.
    return Retried([&](const IRestoreServiceManager& manager) { return manager.EnumerateCabinets(dataRange); });
}

std::unique_ptr<IForwardIterator<Node>> SyncClient::EnumerateSessionNodes(int32_t sessionId,
                                                                          const Range& dataRange) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.EnumerateSessionNodes(sessionId, dataRange);
    });
}

std::unique_ptr<IForwardIterator<Node>> SyncClient::EnumerateRemovedSessionNodes(int32_t sessionId,
                                                                                 const Range& dataRange) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.EnumerateRemovedSessionNodes(sessionId, dataRange);
    });
}

OptionalValue<Node> SyncClient::GetRootNode(Plugin::Enum plugin, const OptionalValue<AbsoluteTime>& timeBound) const {
    return Retried([&](const IRestoreServiceManager& manager) { return manager.GetRootNode(plugin, timeBound); });
}

std::unique_ptr<IPartialForwardIterator<Node>> SyncClient::GetNodeChildren(
    int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound, const OptionalValue<NodeScopes>& searchScope,
    const ContinuationToken& token) const {
    // The same continuation token is passed on every attempt, so a retry asks again for the same
    // part.
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.GetNodeChildren(parentNodeId, timeBound, searchScope, token);
    });
}

std::unique_ptr<IForwardIterator<Node>> SyncClient::EnumerateNodesByName(const std::string& nodeName,
                                                                         const Range& dataRange) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.EnumerateNodesByName(nodeName, dataRange);
    });
}

std::unique_ptr<IPartialForwardIterator<SliceWithPatchInfo>> SyncClient::GetNodeSlices(
    int32_t nodeId, int32_t nodeVersion, SliceSearchScope::Enum searchScope, int32_t ordinal,
    const OptionalValue<int32_t>& endOrdinal, const ContinuationToken& token) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.GetNodeSlices(nodeId, nodeVersion, searchScope, ordinal, endOrdinal, token);
    });
}

std::unique_ptr<IPartialForwardIterator<NodeWithFirstSlice>> SyncClient::GetNodeChildrenWithFirstSlice(
    int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound, const OptionalValue<NodeScopes>& searchScope,
    const ContinuationToken& token) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.GetNodeChildrenWithFirstSlice(parentNodeId, timeBound, searchScope, token);
    });
}

std::unique_ptr<IForwardIterator<ErrorInfo>> SyncClient::EnumerateErrors(int32_t sessionId,
                                                                         const Range& dataRange) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.EnumerateErrors(sessionId, dataRange);
    });
}

std::unique_ptr<IForwardIterator<ErrorDetailsInfo>> SyncClient::EnumerateErrorDetails(int32_t errorId,
                                                                                       const Range& dataRange) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.EnumerateErrorDetails(errorId, dataRange);
    });
}

// The bool comes back through Retried like the iterators; a failed check is a false result, not a
// retry.
bool SyncClient::VerifyEncryptionKeyHash(const std::string& encryptionKeyHash) const {
    return Retried([&](const IRestoreServiceManager& manager) {
        return manager.VerifyEncryptionKeyHash(encryptionKeyHash);
    });
}

}  // namespace RestoreManager

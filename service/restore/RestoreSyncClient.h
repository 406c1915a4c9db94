/*
 * Declares a blocking client that answers the restore-service queries of one device over a
 * JSON-RPC channel it owns. The queries are the IRestoreServiceManager overrides. Next to the
 * channel it keeps a synchronous caller, an authenticated caller and a JSON restore-service
 * manager. Retried is the private hook that applies the retry rule of the class comment to an
 * operation.
 */
#pragma once

#include <memory>
#include <string>

#include "service/json/JsonRpcHandlers.h"
#include "service/restore/JsonRestoreServiceManager.h"
#include "service/restore/RestoreServiceCallers.h"

namespace RestoreManager {

// One device on one storage node's restore service. Nothing is sent before
// the first operation, which logs the device in. An operation failing with
// the service's internal error (14000) is tried at most 4 times, 2, 4 and
// 8 s apart; every other failure reaches the caller at once. Used by one
// thread at a time.
class SyncClient : public IRestoreServiceManager {
public:
    // Matches the three waits listed in the class comment; with the first try, that makes four
    // tries.
    static constexpr uint64_t kAttemptsLimit = 3;
    // The first wait; the later waits named in the class comment, 4 and 8 s, double it.
    static constexpr int64_t kFirstWaitMilliseconds = 2000;
    // Cap on a single wait; the 8 s third wait stays under it, so with three retries the cap is
    // never reached.
    static constexpr int64_t kLongestWaitMilliseconds = 10000;

    // Takes ownership of the channel; the name and password serve the login that the first
    // operation performs, so constructing sends nothing.
    SyncClient(std::unique_ptr<IJsonRpcChannel> channel, const std::string& deviceName,
               const std::string& devicePassword);
    ~SyncClient() override;

    // Every query is const, yet the first one logs in: the members are unique_ptrs, and a const
    // method may still call non-const members of the objects they point to.
    std::unique_ptr<IForwardIterator<Session>> EnumerateSessions() const override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<Node>> EnumerateSessionNodes(int32_t sessionId,
                                                                  const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<Node>> EnumerateRemovedSessionNodes(int32_t sessionId,
                                                                         const Range& dataRange) const override;
    OptionalValue<Node> GetRootNode(Plugin::Enum plugin, const OptionalValue<AbsoluteTime>& timeBound) const override;
    std::unique_ptr<IPartialForwardIterator<Node>> GetNodeChildren(int32_t parentNodeId,
                                                                   const OptionalValue<AbsoluteTime>& timeBound,
                                                                   const OptionalValue<NodeScopes>& searchScope,
                                                                   const ContinuationToken& token) const override;
    std::unique_ptr<IForwardIterator<Node>> EnumerateNodesByName(const std::string& nodeName,
                                                                 const Range& dataRange) const override;
    std::unique_ptr<IPartialForwardIterator<SliceWithPatchInfo>> GetNodeSlices(
        int32_t nodeId, int32_t nodeVersion, SliceSearchScope::Enum searchScope, int32_t ordinal,
        const OptionalValue<int32_t>& endOrdinal, const ContinuationToken& token) const override;
    std::unique_ptr<IPartialForwardIterator<NodeWithFirstSlice>> GetNodeChildrenWithFirstSlice(
        int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound,
        const OptionalValue<NodeScopes>& searchScope, const ContinuationToken& token) const override;
    std::unique_ptr<IForwardIterator<ErrorInfo>> EnumerateErrors(int32_t sessionId,
                                                                 const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<ErrorDetailsInfo>> EnumerateErrorDetails(int32_t errorId,
                                                                               const Range& dataRange) const override;
    bool VerifyEncryptionKeyHash(const std::string& encryptionKeyHash) const override;

private:
    // Runs operation under the retry rule of the class comment; the return type is deduced, so the
    // definition has to be seen before any call that uses it.
    template <typename Operation>
    auto Retried(Operation&& operation) const;

    // Members end in reverse: the channel, and its workers, last.
    std::unique_ptr<IJsonRpcChannel> m_channel;
    // Declared after the channel, so it is destroyed before it.
    std::unique_ptr<SynchronousJsonRpcCaller> m_synchronousCaller;
    std::unique_ptr<AuthenticatedJsonCaller> m_authenticatedCaller;
    // Declared last, so it is the first member destroyed.
    std::unique_ptr<JsonRestoreServiceManager> m_manager;
};

}  // namespace RestoreManager

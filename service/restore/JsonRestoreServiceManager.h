/*
 * Declares the JSON-RPC implementation of IRestoreServiceManager. Its only state is a reference to
 * an IJsonMethodCaller, through which every method sends its single request.
 */
#pragma once

#include "service/json/IJsonMethodCaller.h"
#include "service/restore/IRestoreServiceManager.h"

// The restore service's operations over JSON-RPC: each builds its params,
// calls the method of its own name and reads "result". One call is one
// request; paged queries return one page and its token, which the caller
// passes back unchanged.
class JsonRestoreServiceManager : public IRestoreServiceManager {
public:
    // Holds the caller by reference without copying it, so the caller must outlive this manager
    // and any call made through it.
    explicit JsonRestoreServiceManager(IJsonMethodCaller& caller) : m_caller(caller) {}

    std::unique_ptr<IForwardIterator<RestoreManager::Session>> EnumerateSessions() const override;
    std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateSessionNodes(
        int32_t sessionId, const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateRemovedSessionNodes(
        int32_t sessionId, const Range& dataRange) const override;
    OptionalValue<RestoreManager::Node> GetRootNode(RestoreManager::Plugin::Enum plugin,
                                                    const OptionalValue<AbsoluteTime>& timeBound) const override;
    // Returns one page; searchScope goes under "searchScope".
    std::unique_ptr<IPartialForwardIterator<RestoreManager::Node>> GetNodeChildren(
        int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound,
        const OptionalValue<NodeScopes>& searchScope, const ContinuationToken& token) const override;
    std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateNodesByName(
        const std::string& nodeName, const Range& dataRange) const override;
    std::unique_ptr<IPartialForwardIterator<RestoreManager::SliceWithPatchInfo>> GetNodeSlices(
        int32_t nodeId, int32_t nodeVersion, RestoreManager::SliceSearchScope::Enum searchScope, int32_t ordinal,
        const OptionalValue<int32_t>& endOrdinal, const ContinuationToken& token) const override;
    // Same inputs as GetNodeChildren, but the scope goes under "restoreNodeSearchScope" and each
    // item carries its first slice.
    std::unique_ptr<IPartialForwardIterator<RestoreManager::NodeWithFirstSlice>> GetNodeChildrenWithFirstSlice(
        int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound,
        const OptionalValue<NodeScopes>& searchScope, const ContinuationToken& token) const override;
    std::unique_ptr<IForwardIterator<RestoreManager::ErrorInfo>> EnumerateErrors(
        int32_t sessionId, const Range& dataRange) const override;
    std::unique_ptr<IForwardIterator<RestoreManager::ErrorDetailsInfo>> EnumerateErrorDetails(
        int32_t errorId, const Range& dataRange) const override;
    bool VerifyEncryptionKeyHash(const std::string& encryptionKeyHash) const override;

private:
    // A reference member makes the class non-assignable; the methods being const, a call changes
    // nothing here, only what the caller does.
    IJsonMethodCaller& m_caller;
};

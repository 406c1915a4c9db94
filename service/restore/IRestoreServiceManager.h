/*
 * Declares the queries a client runs against one device's backup data on a storage node: sessions,
 * cabinets, nodes, slices, errors, and one check of an encryption key hash. Whole enumerations
 * return a forward iterator, narrowed by an OptionalRange. Child and slice queries return one page
 * as an IPartialForwardIterator. The caller passes that page's continuation token into the next
 * call to get the following page. Node queries can take an AbsoluteTime bound.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/util/IForwardIterator.h"
#include "model/CabinetInfo.h"
#include "model/EnumBitSet.h"
#include "service/restore/RestoreRecords.h"

// A window over an enumeration; a range with neither half set means all.
template <typename T>
struct OptionalRange {
    // Where the window starts in the enumeration; left absent, it is not sent.
    OptionalValue<T> Offset;
    // How many items the window holds; either half can be set without the other.
    OptionalValue<T> Size;
};

// A point in time as the restore service counts it.
struct AbsoluteTime {
    // Defaults to zero; it travels as a bare unsigned 64-bit number.
    uint64_t Count = 0;
};

// The opaque text a page reports and the next call passes back.
using ContinuationToken = std::string;

// One page of a paged query: its items, then the token of the next page.
template <typename T>
class IPartialForwardIterator : public IForwardIterator<T> {
public:
    virtual ContinuationToken GetContinuationToken() const = 0;
};

// One device's backup data on one storage node.
class IRestoreServiceManager {
public:
    using Range = OptionalRange<unsigned long long>;
    using NodeScopes = RestoreManager::RestoreNodeScopes;

    virtual std::unique_ptr<IForwardIterator<RestoreManager::Session>> EnumerateSessions() const = 0;
    virtual std::unique_ptr<IForwardIterator<CabinetInfo>> EnumerateCabinets(const Range& dataRange) const = 0;
    virtual std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateSessionNodes(
        int32_t sessionId, const Range& dataRange) const = 0;
    virtual std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateRemovedSessionNodes(
        int32_t sessionId, const Range& dataRange) const = 0;
    virtual OptionalValue<RestoreManager::Node> GetRootNode(RestoreManager::Plugin::Enum plugin,
                                                            const OptionalValue<AbsoluteTime>& timeBound) const = 0;
    // Returns one page; the token reported by this page's iterator asks for the next one.
    virtual std::unique_ptr<IPartialForwardIterator<RestoreManager::Node>> GetNodeChildren(
        int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound,
        const OptionalValue<NodeScopes>& searchScope, const ContinuationToken& token) const = 0;
    virtual std::unique_ptr<IForwardIterator<RestoreManager::Node>> EnumerateNodesByName(
        const std::string& nodeName, const Range& dataRange) const = 0;
    virtual std::unique_ptr<IPartialForwardIterator<RestoreManager::SliceWithPatchInfo>> GetNodeSlices(
        int32_t nodeId, int32_t nodeVersion, RestoreManager::SliceSearchScope::Enum searchScope, int32_t ordinal,
        const OptionalValue<int32_t>& endOrdinal, const ContinuationToken& token) const = 0;
    virtual std::unique_ptr<IPartialForwardIterator<RestoreManager::NodeWithFirstSlice>>
    GetNodeChildrenWithFirstSlice(int32_t parentNodeId, const OptionalValue<AbsoluteTime>& timeBound,
                                  const OptionalValue<NodeScopes>& searchScope,
                                  const ContinuationToken& token) const = 0;
    virtual std::unique_ptr<IForwardIterator<RestoreManager::ErrorInfo>> EnumerateErrors(
        int32_t sessionId, const Range& dataRange) const = 0;
    virtual std::unique_ptr<IForwardIterator<RestoreManager::ErrorDetailsInfo>> EnumerateErrorDetails(
        int32_t errorId, const Range& dataRange) const = 0;
    // True only when the service confirms the given hash.
    virtual bool VerifyEncryptionKeyHash(const std::string& encryptionKeyHash) const = 0;

    // Virtual, so an implementation owned through a unique_ptr to this interface is destroyed by
    // its own destructor.
    virtual ~IRestoreServiceManager() = default;
};

#pragma once

#include <memory>

#include "core/config/ProxySettings.h"
#include "core/util/IForwardIterator.h"
#include "net/management/ManagementNodeLocation.h"

// The source of management nodes that the cluster-aware callers walk over.
class IManagementNodeProvider {
public:
    // The list as it is now; MarkFailed calls made while the enumerator is
    // read do not change what it hands out.
    virtual std::unique_ptr<IForwardIterator<ManagementNodeLocation>> EnumerateLocations() = 0;
    // Rebuilds the list.
    virtual void Refresh(const ProxySettings& proxy) = 0;
    // Later enumerations place this node behind the others.
    virtual void MarkFailed(const ManagementNodeLocation& node) = 0;
    virtual ~IManagementNodeProvider() = default;
};

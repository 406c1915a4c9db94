#pragma once

#include <cstdint>
#include <string>

#include "service/soap/ISoapManagementServiceSession.h"

namespace cloud {

struct StorageNodeIds {
    int32_t storageId = 0;
    int32_t storageNodeId = 0;
};

// The storage node of that name in the partner's storage of that name, the
// partner taken from the session's visa. An identifier that is not
// positive goes to the assertion hook; the look-up goes on with it.
StorageNodeIds FindStorageNodeIds(ISoapManagementServiceSession& session, const std::string& storageName,
                                  const std::string& nodeName);

}  // namespace cloud

#pragma once

#include <cstdint>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/StorageInfo.h"
#include "model/StorageNodeInfo.h"

// The identifier of the storage of that name (the first one enumerated
// for an empty name); Exception 101 "Storage "NAME" not found" otherwise.
int32_t FindStorageByName(IForwardIterator<StorageInfo>& storages, const std::string& name);
// The identifier of the first storage node of exactly that name; Exception
// 101 "Storage node "NAME" not found" otherwise.
int32_t FindStorageNodeByName(IForwardIterator<StorageNodeInfo>& storageNodes, const std::string& name);

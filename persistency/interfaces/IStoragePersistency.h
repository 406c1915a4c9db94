#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/StorageInfo.h"

// The storages of partners: named groups of storage nodes at a location. A
// missing storage is reported by DatabaseEntityNotFoundException; a second
// storage of a partner with the same name is a unique-constraint failure.
class IStoragePersistency {
public:
    using StorageIterator = std::unique_ptr<IForwardIterator<StorageInfo>>;

    // The record's own Id is ignored; returns the new storage's id.
    virtual int32_t AddStorage(const StorageInfo& storage) = 0;
    virtual void RemoveStorage(int32_t id) = 0;
    // Writes the specified members of `changes` into storage `id`.
    virtual void ModifyStorage(int32_t id, const StorageInfo& changes) = 0;
    virtual StorageInfo GetStorageInfo(int32_t id) = 0;
    virtual StorageInfo GetStorageInfoByName(int32_t partnerId, const std::string& name) = 0;
    // The partner's storages, by location.
    virtual StorageIterator EnumerateStorages(int32_t partnerId) = 0;
    virtual StorageIterator EnumerateAllStorages() = 0;
    virtual ~IStoragePersistency() = default;
};

#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IStoragePersistency.h"

// The partners' storages in the table "StorageNodeGroup"; names are unique
// per partner. The connection is borrowed.
class StoragePersistencySql : public IStoragePersistency {
public:
    explicit StoragePersistencySql(db::Connection& connection);

    int32_t AddStorage(const StorageInfo& storage) override;
    void RemoveStorage(int32_t id) override;
    // Reads the storage, takes the specified members and writes it back, as
    // the other side does (an unspecified member keeps its stored value).
    void ModifyStorage(int32_t id, const StorageInfo& changes) override;
    StorageInfo GetStorageInfo(int32_t id) override;
    StorageInfo GetStorageInfoByName(int32_t partnerId, const std::string& name) override;
    // In Id order.
    StorageIterator EnumerateStorages(int32_t partnerId) override;
    StorageIterator EnumerateAllStorages() override;

    // Stores the storage under its own Id (the migration keeps identifiers).
    void InsertWithId(const StorageInfo& storage);

private:
    db::Connection* m_connection;
};

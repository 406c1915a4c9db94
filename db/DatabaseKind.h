#pragma once

#include <cstdint>
#include <string>

namespace db {

// Storage-side SQLite databases.
enum DatabaseKind : int32_t { BackupRegister = 1, StorageAccounting = 2 };

// "br", "sa"; another kind reaches the assertion hook and gives "Undefined".
std::string DatabaseKindToString(int32_t kind);

}  // namespace db

#include "db/DatabaseKind.h"

#include "core/logging/AssertionHook.h"

namespace db {

std::string DatabaseKindToString(int32_t kind) {
    switch (kind) {
        case DatabaseKind::BackupRegister: return "br";
        case DatabaseKind::StorageAccounting: return "sa";
        default: QUINDLE_ASSERT_TEXT("!\"Unsupported database\""); return "Undefined";
    }
}

}  // namespace db

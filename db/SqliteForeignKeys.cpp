#include "db/SqliteForeignKeys.h"

#include "db/DbExceptions.h"

namespace db {

void SetSqliteForeignKeys(Connection& connection, bool on) {
    const std::string action = on ? "enable foreign keys" : "disable foreign keys";
    PrepareSqlText(connection, on ? "PRAGMA foreign_keys = on" : "PRAGMA foreign_keys = off")->Execute();
    auto rows = PrepareSqlText(connection, "PRAGMA foreign_keys")->Execute();
    if (!rows->Next()) {
        throw DbException("Failed to check " + action + " result.");
    }
    const OptionalValue<int64_t> value = rows->GetInt64(0);
    if (!value.IsPresent() || value.Value() != (on ? 1 : 0)) {
        throw DbException("Failed to " + action + " in current context.");
    }
}

}  // namespace db

#include "db/SqliteReferences.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

namespace db {

namespace {

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

OwnedStatement PrepareLookup(sqlite3* db, const std::string& text) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size() + 1), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return OwnedStatement(statement);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

bool SameValue(const BoundValue& a, const BoundValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case BoundValue::Null:
            return false;
        case BoundValue::Integer:
            return a.integer == b.integer;
        case BoundValue::Double:
            return a.real == b.real;
        case BoundValue::Text:
        case BoundValue::Blob:
            return a.bytes == b.bytes;
    }
    return false;
}

// Index of `name` among the insert's columns, or -1.
int ColumnIndex(const StatementText& text, const std::string& name) {
    for (size_t i = 0; i < text.insertColumns.size(); ++i) {
        if (SameName(text.insertColumns[i], name)) return static_cast<int>(i);
    }
    return -1;
}

// Whether the referred table holds the value; true when it cannot be told.
bool ReferredRowExists(sqlite3* db, const ForeignKeyReference& reference, const BoundValue& value) {
    OwnedStatement lookup =
        PrepareLookup(db, "SELECT 1 FROM " + QuotedName(reference.referredTable) + " WHERE " +
                              QuotedName(reference.referredColumn) + " = ?1 LIMIT 1");
    if (!lookup || BindSqliteValue(lookup.get(), 1, value) != SQLITE_OK) return true;
    const int rc = sqlite3_step(lookup.get());
    return rc != SQLITE_DONE;
}

}  // namespace

int BindSqliteValue(sqlite3_stmt* statement, int number, const BoundValue& value) {
    switch (value.kind) {
        case BoundValue::Null:
            return sqlite3_bind_null(statement, number);
        case BoundValue::Integer:
            return sqlite3_bind_int64(statement, number, value.integer);
        case BoundValue::Double:
            return sqlite3_bind_double(statement, number, value.real);
        case BoundValue::Text:
            return sqlite3_bind_text64(statement, number, value.bytes.data(), value.bytes.size(),
                                       SQLITE_STATIC, SQLITE_UTF8);
        case BoundValue::Blob:
            return value.bytes.empty() ? sqlite3_bind_zeroblob(statement, number, 0)
                                       : sqlite3_bind_blob64(statement, number, value.bytes.data(),
                                                             value.bytes.size(), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

std::vector<ForeignKeyReference> FindFailedSqliteReferences(sqlite3* db, const ParameterSet& parameters) {
    const StatementText& text = parameters.Text();
    std::vector<ForeignKeyReference> failed;
    if (text.insertTable.empty() || text.insertColumns.empty() || text.insertRows <= 0) return failed;
    OwnedStatement keys =
        PrepareLookup(db, "SELECT id, seq, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?1)");
    if (!keys) return failed;
    sqlite3_bind_text(keys.get(), 1, text.insertTable.c_str(), -1, SQLITE_TRANSIENT);
    // Single-column keys only: a composite key is left to the caller's words.
    std::map<int, ForeignKeyReference> single;
    std::map<int, bool> composite;
    while (sqlite3_step(keys.get()) == SQLITE_ROW) {
        const int id = sqlite3_column_int(keys.get(), 0);
        if (sqlite3_column_int(keys.get(), 1) != 0) composite[id] = true;
        if (sqlite3_column_type(keys.get(), 4) == SQLITE_NULL) composite[id] = true;
        single[id] = {text.insertTable, ColumnText(keys.get(), 3), ColumnText(keys.get(), 2),
                      ColumnText(keys.get(), 4)};
    }
    const int columns = static_cast<int>(text.insertColumns.size());
    for (const auto& [id, reference] : single) {
        if (composite.count(id) != 0) continue;
        const int column = ColumnIndex(text, reference.column);
        if (column < 0) continue;
        const bool selfReference = SameName(reference.referredTable, text.insertTable);
        const int referredColumn = selfReference ? ColumnIndex(text, reference.referredColumn) : -1;
        for (int row = 0; row < text.insertRows; ++row) {
            const BoundValue& value = parameters.Get(row * columns + column + 1);
            if (value.kind == BoundValue::Null) continue;
            bool inStatement = false;
            for (int other = 0; referredColumn >= 0 && other < text.insertRows && !inStatement; ++other) {
                inStatement = SameValue(value, parameters.Get(other * columns + referredColumn + 1));
            }
            if (inStatement || ReferredRowExists(db, reference, value)) continue;
            failed.push_back(reference);
            break;
        }
    }
    return failed;
}

}  // namespace db

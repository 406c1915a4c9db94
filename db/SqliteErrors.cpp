#include "db/SqliteErrors.h"

#include <sqlite3.h>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/DbExceptions.h"

namespace db {

namespace {

enum class Kind {
    Generic,
    Constraint,
    UniqueKey,
    ForeignKey,
    Check,
    Trigger,
    Deadlock,
    Corrupt,
    InvalidFile,
    NoConnection,
    AlreadyExists,
    Storage,
};

struct Entry {
    int code;
    Kind kind;
};

// Extended codes are looked up before the primary code (code & 0xff).
constexpr Entry kTable[] = {
    {SQLITE_CONSTRAINT_PRIMARYKEY, Kind::UniqueKey},   // 1555
    {SQLITE_CONSTRAINT_UNIQUE, Kind::UniqueKey},       // 2067
    {SQLITE_CONSTRAINT_FOREIGNKEY, Kind::ForeignKey},  // 787
    {SQLITE_CONSTRAINT_NOTNULL, Kind::Check},          // 1299
    {SQLITE_CONSTRAINT_CHECK, Kind::Check},            // 275
    {SQLITE_CONSTRAINT_TRIGGER, Kind::Trigger},        // 1811, refined by the message below
    {SQLITE_CONSTRAINT, Kind::Constraint},
    {SQLITE_BUSY, Kind::Deadlock},
    {SQLITE_LOCKED, Kind::Deadlock},
    {SQLITE_CORRUPT, Kind::Corrupt},
    {SQLITE_NOTADB, Kind::InvalidFile},
    {SQLITE_CANTOPEN, Kind::NoConnection},
    {SQLITE_IOERR, Kind::Storage},
    {SQLITE_FULL, Kind::Storage},
};

Kind Classify(int code, const std::string& message) {
    Kind kind = Kind::Generic;
    bool found = false;
    for (const Entry& entry : kTable) {
        if (entry.code == code) {
            kind = entry.kind;
            found = true;
            break;
        }
    }
    if (!found) {
        for (const Entry& entry : kTable) {
            if (entry.code == (code & 0xff)) {
                kind = entry.kind;
                found = true;
                break;
            }
        }
    }
    if (kind == Kind::Trigger) {
        // Our schema's triggers enforce unique text indexes and value checks
        // too; their messages tell them apart.
        if (message.find("Unique constraint ") != std::string::npos &&
            message.find(" violation") != std::string::npos) {
            return Kind::UniqueKey;
        }
        if (message.find(" is longer than ") != std::string::npos ||
            message.find(" is out of range") != std::string::npos) {
            return Kind::Check;
        }
    }
    if (kind == Kind::Generic && (code & 0xff) == SQLITE_ERROR &&
        message.find("already exists") != std::string::npos) {
        return Kind::AlreadyExists;
    }
    return kind;
}

}  // namespace

void ThrowSqliteError(int code, const std::string& message, const std::string& queryText,
                      std::vector<ForeignKeyReference> failed) {
    const std::string text = message + " (SQLite error " + std::to_string(code) + ")";
    DatabaseLogRecordStart(LogLevel::Debug) << text << "; statement: " << queryText;
    switch (Classify(code, message)) {
        case Kind::Constraint: throw ConstraintException(text, queryText);
        case Kind::UniqueKey: throw UniqueKeyConstraintException(text, queryText);
        case Kind::ForeignKey: throw ForeignKeyConstraintException(text, queryText, std::move(failed));
        case Kind::Check: throw CheckConstraintException(text, queryText);
        case Kind::Trigger: throw TriggerException(text, queryText);
        case Kind::Deadlock: throw DeadlockException(text, queryText);
        case Kind::Corrupt: throw CorruptDatabaseException(text, queryText);
        case Kind::InvalidFile: throw InvalidDatabaseFileException(text, queryText);
        case Kind::NoConnection: throw NoConnectionException(text, queryText);
        case Kind::AlreadyExists: throw SchemaObjectAlreadyExistsException(text, queryText);
        case Kind::Storage:
            throw StorageFailureException(text, queryText);
        case Kind::Generic: break;
    }
    throw DbException(text, queryText);
}

}  // namespace db

#include "db/MySqlErrors.h"

#include <regex>
#include <vector>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/DbExceptions.h"

namespace db {

namespace {

enum class Kind {
    Generic,
    UniqueKey,
    ForeignKey,
    Check,
    Trigger,
    Deadlock,
    TooLongKey,
    AlreadyExists,
    ServerGone,
    NoConnection,
};

struct Entry {
    unsigned int number;
    Kind kind;
};

constexpr Entry kTable[] = {
    {1062, Kind::UniqueKey},      // duplicate entry
    {1586, Kind::UniqueKey},      // duplicate entry for key name
    {1022, Kind::UniqueKey},      // duplicate key
    {1216, Kind::ForeignKey},     // no parent row (add)
    {1217, Kind::ForeignKey},     // row is referenced (delete)
    {1451, Kind::ForeignKey},     // row is referenced
    {1452, Kind::ForeignKey},     // no parent row
    {1048, Kind::Check},          // column cannot be null
    {1364, Kind::Check},          // NOT NULL column without value
    {1406, Kind::Check},          // data too long
    {1264, Kind::Check},          // out of range
    {4025, Kind::Check},          // CHECK constraint failed
    {3819, Kind::Check},          // CHECK constraint violated
    {1644, Kind::Trigger},        // SIGNAL from a trigger
    {1213, Kind::Deadlock},       // deadlock, transaction rolled back
    {1205, Kind::Deadlock},       // lock wait timeout
    {1071, Kind::TooLongKey},     // key too long
    {1050, Kind::AlreadyExists},  // table exists
    {1061, Kind::AlreadyExists},  // duplicate key name
    {1826, Kind::AlreadyExists},  // duplicate foreign key name
    {1359, Kind::AlreadyExists},  // trigger exists
    {2002, Kind::ServerGone},     // cannot connect through the socket
    {2003, Kind::ServerGone},     // cannot connect to the host
    {2005, Kind::ServerGone},     // unknown host
    {2006, Kind::ServerGone},     // server has gone away
    {2013, Kind::ServerGone},     // lost connection during query
    {2055, Kind::ServerGone},     // lost connection (system error)
    {1053, Kind::ServerGone},     // server shutdown in progress
    {1927, Kind::ServerGone},     // connection killed
    {1045, Kind::NoConnection},   // access denied
    {1044, Kind::NoConnection},   // access denied to the database
    {1049, Kind::NoConnection},   // unknown database
    {1698, Kind::NoConnection},   // access denied (no password)
};

Kind Classify(unsigned int number, const std::string& sqlState) {
    for (const Entry& entry : kTable) {
        if (entry.number == number) return entry.kind;
    }
    // A trigger signals our own state.
    if (sqlState == "45000") return Kind::Trigger;
    return Kind::Generic;
}

// The reference that a refused child row failed, as the server's text names
// it: "... a foreign key constraint fails (`db`.`Child`, CONSTRAINT `name`
// FOREIGN KEY (`Column`) REFERENCES `Parent` (`Id`))". Nothing for a
// refused delete of a referred row, or a key of several columns.
std::vector<ForeignKeyReference> FailedChildReference(const std::string& message) {
    static const std::regex pattern(
        "Cannot add or update a child row: a foreign key constraint fails \\(`[^`]*`\\.`([^`]+)`, CONSTRAINT "
        "`[^`]*` FOREIGN KEY \\(`([^`]+)`\\) REFERENCES `([^`]+)` \\(`([^`]+)`\\)");
    std::smatch found;
    if (!std::regex_search(message, found, pattern)) return {};
    return {{found[1].str(), found[2].str(), found[3].str(), found[4].str()}};
}

}  // namespace

void ThrowMySqlError(unsigned int number, const std::string& sqlState, const std::string& message,
                     const std::string& queryText) {
    const std::string text = message + " (MySQL error " + std::to_string(number) + ")";
    DatabaseLogRecordStart(LogLevel::Debug) << text << "; statement: " << queryText;
    switch (Classify(number, sqlState)) {
        case Kind::UniqueKey: throw UniqueKeyConstraintException(text, queryText);
        case Kind::ForeignKey: throw ForeignKeyConstraintException(text, queryText, FailedChildReference(message));
        case Kind::Check: throw CheckConstraintException(text, queryText);
        case Kind::Trigger: throw TriggerException(text, queryText);
        case Kind::Deadlock: throw DeadlockException(text, queryText);
        case Kind::TooLongKey: throw TooLongKeyException(text, queryText);
        case Kind::AlreadyExists: throw SchemaObjectAlreadyExistsException(text, queryText);
        case Kind::ServerGone: throw MySqlServerIsNotAvailableException(text, queryText);
        case Kind::NoConnection: throw NoConnectionException(text, queryText);
        case Kind::Generic: break;
    }
    throw DbException(text, queryText);
}

}  // namespace db

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Exception.h"

namespace db {

// The database failures. Every one carries the message (what()) and the SQL
// text of the failing statement as it was prepared, with placeholders and
// never with bound values; the text is empty when no statement was involved.
class DbException : public Exception {
public:
    static constexpr int32_t kCode = 1800;

    explicit DbException(const std::string& message);
    DbException(const std::string& message, std::string queryText);

    const std::string& GetQueryText() const { return m_queryText; }

private:
    std::string m_queryText;
};

#define QUINDLE_DB_EXCEPTION(Name, Base)   \
    class Name : public Base {             \
    public:                                \
        using Base::Base;                  \
    }

QUINDLE_DB_EXCEPTION(EntityNotFoundException, DbException);
QUINDLE_DB_EXCEPTION(MultipleEntitiesFoundException, DbException);
QUINDLE_DB_EXCEPTION(CorruptDatabaseException, DbException);
QUINDLE_DB_EXCEPTION(InvalidDatabaseFileException, DbException);
QUINDLE_DB_EXCEPTION(InvalidDatabaseEncryptionKeyException, DbException);
QUINDLE_DB_EXCEPTION(DeadlockException, DbException);
QUINDLE_DB_EXCEPTION(TooLongKeyException, DbException);
QUINDLE_DB_EXCEPTION(SchemaObjectAlreadyExistsException, DbException);
QUINDLE_DB_EXCEPTION(NoConnectionException, DbException);
// The database's own files could not be written or read (the disk is full,
// a write passes the file-size limit, an I/O error): no row is at fault.
// The message names the database and the system's cause.
QUINDLE_DB_EXCEPTION(StorageFailureException, DbException);

QUINDLE_DB_EXCEPTION(ConstraintException, DbException);
QUINDLE_DB_EXCEPTION(UniqueKeyConstraintException, ConstraintException);
QUINDLE_DB_EXCEPTION(CheckConstraintException, ConstraintException);
QUINDLE_DB_EXCEPTION(TriggerException, ConstraintException);

#undef QUINDLE_DB_EXCEPTION

// One reference of a table to another: `column` of `table` holds a value
// of `referredColumn` of `referredTable`.
struct ForeignKeyReference {
    std::string table;
    std::string column;
    std::string referredTable;
    std::string referredColumn;

    bool operator==(const ForeignKeyReference&) const = default;
};

// A row refers to a row that is not there (or a referred row is still
// referred to). When it is known which references failed, they are listed:
// MySQL's text names the constraint, and for SQLite, whose text names
// none, the references of an inserted row are looked up.
class ForeignKeyConstraintException : public ConstraintException {
public:
    using ConstraintException::ConstraintException;
    ForeignKeyConstraintException(const std::string& message, std::string queryText,
                                  std::vector<ForeignKeyReference> failed)
        : ConstraintException(message, std::move(queryText)), m_failed(std::move(failed)) {}

    // Empty when it is not known which reference failed.
    const std::vector<ForeignKeyReference>& FailedReferences() const { return m_failed; }

private:
    std::vector<ForeignKeyReference> m_failed;
};

// "Trying to obtain Null value. " followed by the given text.
class NullValueException : public DbException {
public:
    explicit NullValueException(const std::string& text);
};

// How long after the first failure a database action is retried on a server
// that cannot be reached: 5 minutes.
inline constexpr uint32_t RetryableDbActionTimeLimit = 5 * 60;

// The server cannot be reached or went away. The only database failure that
// is retried: always with RetryableDbActionTimeLimit, never with an attempts
// limit.
class ServerIsNotAvailableException : public DbException {
public:
    using DbException::DbException;

    bool HasTimeLimit() const { return true; }
    uint64_t TimeLimit() const { return RetryableDbActionTimeLimit; }
    bool HasAttemptsLimit() const { return false; }
};

class MySqlServerIsNotAvailableException : public ServerIsNotAvailableException {
public:
    using ServerIsNotAvailableException::ServerIsNotAvailableException;
};

// The retry time limit for a failed database action, whatever the failure.
uint32_t GetRetryableDbActionTimeLimit(const DbException& exception);

}  // namespace db

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/util/RetryableAction.h"
#include "db/Connection.h"
#include "db/DbExceptions.h"
#include "db/Retry.h"
#include "db/RetryTimeLimit.h"
#include "persistency/schema/ParameterBinder.h"
#include "persistency/sql/ResultSetEnumerator.h"
#include "persistency/sql/StatementRecords.h"

// Every statement of the SQL persistency runs through these runners: one
// statement a retry run. Only a lost or unreachable server is retried, with
// the connection reopened between attempts, for up to
// db::RetryableDbActionTimeLimit seconds after the first failure; every
// other failure leaves at once. Inside a transaction a lost server is not
// retried into a new session: the database layer fails the next attempt,
// because the transaction's earlier work is gone (only its owner may run it
// again as a whole).

namespace sqlkit_detail {
[[noreturn]] void ThrowRowNotFound(const char* what, const db::Statement& statement);
[[noreturn]] void ThrowInsertNotRepeated(const db::QueryDescription& query, const std::string& text);
}  // namespace sqlkit_detail

// Runs one attempt body under the database retry rules.
template <typename Action>
auto RunStatement(db::Connection& connection, const Action& action) {
    auto reopen = [&connection]() { db::ReconnectAfterFailure(connection); };
    return RunRetryable<db::MySqlServerIsNotAvailableException>(action, reopen);
}

// The rows of the select for the binder's values.
template <typename R>
std::unique_ptr<IForwardIterator<R>> RunSelect(db::Connection& connection, const SelectStatement<R>& statement,
                                               const ParameterBinder& binder) {
    return RunStatement(connection, [&]() -> std::unique_ptr<IForwardIterator<R>> {
        auto prepared = connection.Prepare(*statement.Query);
        binder.Bind(*prepared);
        return std::make_unique<ResultSetEnumerator<R>>(statement.Columns, prepared->Execute());
    });
}

// The first row of the select; further rows are ignored.
template <typename R>
std::optional<R> SelectFirstRow(db::Connection& connection, const SelectStatement<R>& statement,
                                const ParameterBinder& binder) {
    auto rows = RunSelect(connection, statement, binder);
    R record{};
    if (!rows->Next(record)) return std::nullopt;
    return record;
}

template <typename R>
std::optional<R> SelectOne(db::Connection& connection, const SelectStatement<R>& statement,
                           const ParameterBinder& binder) {
    return SelectFirstRow(connection, statement, binder);
}

// Whether a row an interrupted insert may have written is there: its key
// when it is, nothing when it is not.
template <typename R>
using InsertedRowProbe = std::function<std::optional<int64_t>(db::Connection&, const R&)>;

// Inserts one record and returns the key the database generated. A plain
// insert whose statement was sent when the server went away is repeated
// only after the probe has found its row missing (the row's key is returned
// when it is there); without a probe it is not repeated at all and fails
// with db::DbException, since the row may be stored already.
template <typename R>
int64_t RunInsert(db::Connection& connection, const InsertStatement<R>& statement, const R& record,
                  const InsertedRowProbe<R>& probe = {}) {
    bool maybeApplied = false;
    return RunStatement(connection, [&]() -> int64_t {
        if (maybeApplied) {
            if (!probe) {
                sqlkit_detail::ThrowInsertNotRepeated(statement.Query, "");
            }
            if (const std::optional<int64_t> key = probe(connection, record)) return *key;
            maybeApplied = false;
        }
        auto prepared = connection.Prepare(statement.Query);
        R bound = record;
        uint32_t parameter = 1;
        EntityColumnVisitor visitor(&parameter, *prepared);
        statement.Columns(visitor, bound);
        maybeApplied = !statement.IsIdempotent();
        auto result = prepared->Execute();
        maybeApplied = false;
        return result->GetLastInsertId();
    });
}

// Inserts the records with the multi-row statement, whose row count must be
// the number of records, and returns the affected row count. The numbering of
// parameters runs on across the records. A statement that may have reached
// the server before it went away is not repeated (see RunInsert).
template <typename R>
int64_t RunBulkInsert(db::Connection& connection, const InsertStatement<R>& statement, std::span<const R> records) {
    bool maybeApplied = false;
    return RunStatement(connection, [&]() -> int64_t {
        if (maybeApplied) sqlkit_detail::ThrowInsertNotRepeated(statement.Query, "");
        auto prepared = connection.Prepare(statement.Query);
        uint32_t parameter = 1;
        for (const R& record : records) {
            R bound = record;
            EntityColumnVisitor visitor(&parameter, *prepared);
            statement.Columns(visitor, bound);
        }
        maybeApplied = !statement.IsIdempotent();
        auto result = prepared->Execute();
        maybeApplied = false;
        return result->GetAffectedRowCount();
    });
}

// RunBulkInsert for a full collection; another affected row count than the
// collection size is DatabaseLogicalException 1800 naming the class.
void CheckBulkInsertCount(const char* className, int64_t inserted, int64_t collectionSize);

template <typename R>
void BulkInsert(db::Connection& connection, const InsertStatement<R>& statement, const char* className,
                std::span<const R> records) {
    CheckBulkInsertCount(className, static_cast<int64_t>(records.size()), statement.Query.RowCount());
    CheckBulkInsertCount(className, RunBulkInsert(connection, statement, records), statement.Query.RowCount());
}

// Updates the matched rows with the record's columns and returns the matched
// row count; with MustAffectRow no match is db::EntityNotFoundException.
template <typename R>
int64_t RunUpdate(db::Connection& connection, const UpdateStatement<R>& statement, const ParameterBinder& binder,
                  const R& record) {
    return RunStatement(connection, [&]() -> int64_t {
        auto prepared = connection.Prepare(*statement.Query);
        R bound = record;
        uint32_t parameter = 1;
        EntityColumnVisitor visitor(&parameter, *prepared);
        statement.Columns(visitor, bound);
        binder.Bind(*prepared);
        const int64_t count = prepared->Execute()->GetAffectedRowCount();
        if (statement.Check == MustAffectRow && count == 0) {
            sqlkit_detail::ThrowRowNotFound("Entity to update was not found. Query: ", *prepared);
        }
        return count;
    });
}

// A full collection of the multi-row statement, count checked (the name
// of the batch form).
template <typename R>
void RunBulkInsertBatch(const char* className, std::span<const R> records, const InsertStatement<R>& statement,
                        db::Connection& connection) {
    BulkInsert(connection, statement, className, records);
}

// Writes every record of the sequence: each full collection with the
// multi-row statement (count checked when className is given), the rest one
// by one with the single-row statement. Returns the records written.
template <typename R>
int64_t BufferedBulkInsert(db::Connection& connection, const InsertStatement<R>& bulk,
                           const InsertStatement<R>& single, IForwardIterator<R>& records,
                           const char* className = nullptr) {
    const auto collectionSize = static_cast<size_t>(bulk.Query.RowCount());
    std::vector<R> buffer;
    buffer.reserve(collectionSize);
    int64_t written = 0;
    auto flush = [&]() {
        if (buffer.size() == collectionSize) {
            const int64_t count = RunBulkInsert<R>(connection, bulk, buffer);
            if (className != nullptr) CheckBulkInsertCount(className, count, bulk.Query.RowCount());
        } else {
            for (const R& record : buffer) RunInsert(connection, single, record);
        }
        written += static_cast<int64_t>(buffer.size());
        buffer.clear();
    };
    R record{};
    while (records.Next(record)) {
        buffer.push_back(record);
        if (buffer.size() == collectionSize) flush();
    }
    flush();
    return written;
}

int64_t RunDelete(db::Connection& connection, const DeleteStatement& statement, const ParameterBinder& binder);

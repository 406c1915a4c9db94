/*
 * Records which migration steps a target database has already received, so that a repeated run can
 * skip them. EnsureMigrationStepTable creates the two mark tables and must run before any query or
 * mark. Plain steps keep one row per key in MigrationCommittedStep. Statistics-history steps keep
 * one row per moved range in MigrationCommittedRange. IsMigrationStepCommitted and
 * MarkMigrationStepCommitted choose the table by whether a range is passed, and each key passes
 * through CheckedStepKey before it is placed in the statement text.
 */
#include "commands/database/migration/MigrationStepMarks.h"

#include "base/Exception.h"
#include "db/ResultSet.h"
#include "db/Statement.h"

namespace {

// The keys are our own fixed table keys (upper-case letters and "_"), so
// they may stand in the statement text.
std::string CheckedStepKey(const std::string& key) {
    // Any character outside A–Z and underscore throws code 105, so a key such as "ACCOUNT_NODE"
    // passes and "account" does not.
    for (char c : key) {
        if (!((c >= 'A' && c <= 'Z') || c == '_')) {
            throw Exception("MigrationStepMarks: the table key \"" + key + "\" is not a plain key.", 105);
        }
    }
    return key;
}

// An empty end token is open: it lies after every token.
bool EndTokenHolds(const std::string& outer, const std::string& inner) {
    if (outer.empty()) return true;
    // An open inner end is held only by an open outer end; otherwise the inner end must not lie
    // past the outer one.
    return !inner.empty() && inner <= outer;
}

// Tokens compare byte by byte, as the history enumeration bounds them.
bool RangeHolds(const StatisticsHistoryRange& outer, const StatisticsHistoryRange& inner) {
    // All four bounds must nest: a mark of tokens "b".."m" and dates 100..200 holds a range
    // "c".."k", 120..180, but not one that reaches date 210.
    return outer.startToken <= inner.startToken && EndTokenHolds(outer.endToken, inner.endToken) &&
           outer.startDate <= inner.startDate && inner.endDate <= outer.endDate;
}

std::unique_ptr<db::ResultSet> RunStepStatement(db::Connection& connection, const std::string& text) {
    return db::PrepareSqlText(connection, text)->Execute();
}

bool IsRangeCommitted(db::Connection& connection, const std::string& key, const StatisticsHistoryRange& range) {
    std::unique_ptr<db::Statement> statement = db::PrepareSqlText(
        connection,
        "SELECT StartToken, EndToken, StartDate, EndDate FROM MigrationCommittedRange WHERE StepKey = '" +
            CheckedStepKey(key) + "'");
    std::unique_ptr<db::ResultSet> rows = statement->Execute();
    // Scans the key's marks and stops at the first whose range holds the asked one whole; an
    // overlap alone does not count.
    while (rows->Next()) {
        StatisticsHistoryRange marked;
        marked.startToken = rows->GetString(0).Value();
        marked.endToken = rows->GetString(1).Value();
        marked.startDate = rows->GetInt64(2).Value();
        marked.endDate = rows->GetInt64(3).Value();
        if (RangeHolds(marked, range)) return true;
    }
    return false;
}

void MarkRangeCommitted(db::Connection& connection, const std::string& key, const StatisticsHistoryRange& range) {
    std::unique_ptr<db::Statement> statement = db::PrepareSqlText(
        connection, "INSERT INTO MigrationCommittedRange (StepKey, StartToken, EndToken, StartDate, EndDate) VALUES ('" +
                        CheckedStepKey(key) + "', ?1, ?2, ?3, ?4)");
    statement->SetString(1, range.startToken);
    statement->SetString(2, range.endToken);
    statement->SetInt64(3, range.startDate);
    statement->SetInt64(4, range.endDate);
    statement->Execute();
}

}  // namespace

void EnsureMigrationStepTable(db::Connection& connection) {
    RunStepStatement(connection,
                     "CREATE TABLE IF NOT EXISTS MigrationCommittedStep (StepKey VARCHAR(64) NOT NULL PRIMARY KEY)");
    RunStepStatement(connection,
                     "CREATE TABLE IF NOT EXISTS MigrationCommittedRange (StepKey VARCHAR(64) NOT NULL, "
                     "StartToken VARCHAR(255) NOT NULL, EndToken VARCHAR(255) NOT NULL, StartDate BIGINT NOT NULL, "
                     "EndDate BIGINT NOT NULL)");
}

bool IsMigrationStepCommitted(db::Connection& connection, const std::string& key,
                              const StatisticsHistoryRange* range) {
    // A range step is judged only by its range marks, never by the plain step table.
    if (range != nullptr) return IsRangeCommitted(connection, key, *range);
    std::unique_ptr<db::ResultSet> rows = RunStepStatement(
        connection, "SELECT COUNT(*) FROM MigrationCommittedStep WHERE StepKey = '" + CheckedStepKey(key) + "'");
    // COUNT(*) yields one row; a count above zero means the key was marked.
    return rows->Next() && rows->GetInt64(0).Value() > 0;
}

void MarkMigrationStepCommitted(db::Connection& connection, const std::string& key,
                                const StatisticsHistoryRange* range) {
    // Range marks are appended, so one key may gather several rows, one per moved range.
    if (range != nullptr) return MarkRangeCommitted(connection, key, *range);
    RunStepStatement(connection,
                     "INSERT INTO MigrationCommittedStep (StepKey) VALUES ('" + CheckedStepKey(key) + "')");
}

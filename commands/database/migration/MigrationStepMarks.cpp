#include "commands/database/migration/MigrationStepMarks.h"

#include "app/base/Exception.h"
#include "db/ResultSet.h"
#include "db/Statement.h"

namespace {

// The keys are our own fixed table keys (upper-case letters and "_"), so
// they may stand in the statement text.
std::string CheckedStepKey(const std::string& key) {
    for (char c : key) {
        if (!((c >= 'A' && c <= 'Z') || c == '_')) {
            throw Exception("MigrationStepMarks: the table key \"" + key + "\" is not a plain key.", 105);
        }
    }
    return key;
}

std::unique_ptr<db::ResultSet> RunStepStatement(db::Connection& connection, const std::string& text) {
    return db::PrepareSqlText(connection, text)->Execute();
}

}  // namespace

void EnsureMigrationStepTable(db::Connection& connection) {
    RunStepStatement(connection,
                     "CREATE TABLE IF NOT EXISTS MigrationCommittedStep (StepKey VARCHAR(64) NOT NULL PRIMARY KEY)");
}

bool IsMigrationStepCommitted(db::Connection& connection, const std::string& key) {
    std::unique_ptr<db::ResultSet> rows = RunStepStatement(
        connection, "SELECT COUNT(*) FROM MigrationCommittedStep WHERE StepKey = '" + CheckedStepKey(key) + "'");
    return rows->Next() && rows->GetInt64(0).Value() > 0;
}

void MarkMigrationStepCommitted(db::Connection& connection, const std::string& key) {
    RunStepStatement(connection,
                     "INSERT INTO MigrationCommittedStep (StepKey) VALUES ('" + CheckedStepKey(key) + "')");
}

/*
 * Holds the out-of-line pieces of the statement runners: the two throw helpers they call, the bulk
 * count check and the delete runner.
 */
#include "persistency/sql/RetriedStatements.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"

namespace sqlkit_detail {

// The statement as prepared, never with its values: they may be secrets.
void ThrowRowNotFound(const char* what, const db::Statement& statement) {
    const std::string text = statement.GetText(0);
    throw db::EntityNotFoundException(what + text, text);
}

// The query argument is unused. The message tells the caller the insert may already be stored, so
// repeating it is left to them.
void ThrowInsertNotRepeated(const db::QueryDescription&, const std::string& text) {
    throw db::DbException(
        "The database server went away while an insert was running; the row may be stored already, "
        "so the insert is not repeated",
        text);
}

}  // namespace sqlkit_detail

// Silent when the counts match. Otherwise the message shows both, e.g. 998!=1000, prefixed by the
// class name in brackets.
void CheckBulkInsertCount(const char* className, int64_t inserted, int64_t collectionSize) {
    if (inserted == collectionSize) return;
    ThrowDatabaseLogicalException(MessageStream()
                                  << "[" << className << "] "
                                  << "Actually inserted row count is not equal to the bulk insert collection size: "
                                  << inserted << "!=" << collectionSize);
}

int64_t RunDelete(db::Connection& connection, const DeleteStatement& statement, const ParameterBinder& binder) {
    return RunStatement(connection, [&]() -> int64_t {
        auto prepared = connection.Prepare(*statement.Query);
        binder.Bind(*prepared);
        const int64_t count = prepared->Execute()->GetAffectedRowCount();
        // Only MustAffectRow turns zero affected rows into EntityNotFoundException; NoRowCheck
        // returns 0.
        if (statement.Check == MustAffectRow && count == 0) {
            sqlkit_detail::ThrowRowNotFound("Entity to delete was not found. Query: ", *prepared);
        }
        return count;
    });
}

#include "db/SqliteSession.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

#include "core/logging/Crc.h"
#include "core/util/CommonConstants.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/BufferedResultSet.h"
#include "db/DbExceptions.h"
#include "db/SQLiteInitializer.h"
#include "db/SqliteErrors.h"
#include "db/SqliteReferences.h"
#include "platform/SystemError.h"

namespace db {

namespace {

// crc48(value): the CRC-63 of the value's bytes masked to 48 bits; NULL for NULL.
void Crc48Function(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const void* data = type == SQLITE_BLOB ? sqlite3_value_blob(value)
                                           : static_cast<const void*>(sqlite3_value_text(value));
    const int length = sqlite3_value_bytes(value);
    const uint64_t crc = length > 0 ? Crc63(data, static_cast<size_t>(length)) : Crc63("", 0);
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(crc & 0xFFFFFFFFFFFFULL));
}

// Whether the text changes rows, so that sqlite3_changes applies to it.
bool ChangesRows(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::string word;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        ++i;
    }
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

bool OnlyBlanks(const char* tail) {
    for (; *tail != '\0'; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') return false;
    }
    return true;
}

class SqliteHandle : public StatementHandle {
public:
    SqliteHandle(SqliteSession& session, std::shared_ptr<const StatementText> text, uint64_t key)
        : StatementHandle(session, std::move(text), key), m_sqlite(session) {
        Prepare();
    }
    ~SqliteHandle() override { Release(); }

    void Release() override {
        if (m_stmt != nullptr) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }

    bool IsQuery() override {
        if (m_stmt == nullptr) Prepare();
        return sqlite3_column_count(m_stmt) > 0;
    }

    std::unique_ptr<ResultSet> Execute(const ParameterSet& parameters) override {
        if (m_stmt == nullptr) Prepare();
        const StatementText& text = *Text();
        sqlite3* db = m_sqlite.Handle();
        for (int32_t n = 1; n <= text.maxNumber; ++n) {
            if (!text.Holds(n)) continue;
            const int rc = BindSqliteValue(m_stmt, n, parameters.Get(n));
            if (rc != SQLITE_OK) Fail(nullptr);
        }

        const int columns = sqlite3_column_count(m_stmt);
        auto result = std::make_unique<BufferedResultSet>(static_cast<size_t>(columns), text.text);
        for (;;) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail(&parameters);
            for (int c = 0; c < columns; ++c) {
                Cell& cell = result->AddCell();
                switch (sqlite3_column_type(m_stmt, c)) {
                    case SQLITE_INTEGER:
                        cell.storage = Cell::Integer;
                        cell.type = ColumnValueType::BigInteger;
                        cell.integer = sqlite3_column_int64(m_stmt, c);
                        break;
                    case SQLITE_FLOAT:
                        cell.storage = Cell::Double;
                        cell.type = ColumnValueType::Real;
                        cell.real = sqlite3_column_double(m_stmt, c);
                        break;
                    case SQLITE_TEXT: {
                        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
                        cell.storage = Cell::Bytes;
                        cell.type = ColumnValueType::Text;
                        cell.bytes.assign(data, static_cast<size_t>(sqlite3_column_bytes(m_stmt, c)));
                        break;
                    }
                    case SQLITE_BLOB: {
                        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
                        const int size = sqlite3_column_bytes(m_stmt, c);
                        cell.storage = Cell::Bytes;
                        cell.type = ColumnValueType::Blob;
                        if (size > 0) cell.bytes.assign(data, static_cast<size_t>(size));
                        break;
                    }
                    default: break;
                }
            }
        }
        if (ChangesRows(text.text)) {
            result->SetAffectedRowCount(sqlite3_changes64(db));
            result->SetLastInsertId(sqlite3_last_insert_rowid(db));
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return result;
    }

private:
    void Prepare() {
        const std::string& text = Text()->text;
        const char* tail = nullptr;
        sqlite3* db = m_sqlite.Handle();
        const int rc = sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size() + 1), &m_stmt,
                                          &tail);
        if (rc != SQLITE_OK) {
            m_stmt = nullptr;
            m_sqlite.ThrowFailure(text);
        }
        if (m_stmt == nullptr) {
            throw DbException("The statement text is empty", text);
        }
        if (tail != nullptr && !OnlyBlanks(tail)) {
            Release();
            throw DbException("A statement text must hold one SQL statement", text);
        }
    }

    // `parameters` are the values of a statement that was run, null when
    // binding failed.
    [[noreturn]] void Fail(const ParameterSet* parameters) {
        sqlite3* db = m_sqlite.Handle();
        const int code = sqlite3_extended_errcode(db);
        const std::string message =
            m_sqlite.FailureText(code, sqlite3_errmsg(db), m_sqlite.SystemErrorOfLastFailure());
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        std::vector<ForeignKeyReference> failed;
        if (code == SQLITE_CONSTRAINT_FOREIGNKEY && parameters != nullptr) {
            failed = FindFailedSqliteReferences(db, *parameters);
        }
        ThrowSqliteError(code, message, Text()->text, std::move(failed));
    }

    SqliteSession& m_sqlite;
    sqlite3_stmt* m_stmt = nullptr;
};

// The library may be built to read every name that starts with "file:" as
// its own URI form ("file:x.db?mode=memory" would then be x.db, or no file
// at all), whatever the open's flags say. "./" in front keeps such a
// relative name the file it names, the one its lock file is named after.
std::string PlainFileName(const std::string& path) {
    return path.compare(0, 5, "file:") == 0 ? "./" + path : path;
}

}  // namespace

SqliteSession::SqliteSession(std::string path) : m_path(std::move(path)) {}

SqliteSession::~SqliteSession() { CloseSession(); }

void SqliteSession::Open() {
    SQLiteInitializer::CheckInitialized();
    const std::string path = m_path.empty() ? ":memory:" : PlainFileName(m_path);
    sqlite3* db = nullptr;
    // Never SQLITE_OPEN_URI: the path is a file name, whatever it reads like.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        ThrowSqliteError(code, "Cannot open " + Describe() + ": " + message, "");
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, BusyTotalSleepMs);
    sqlite3_create_function_v2(m_db, "crc48", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, Crc48Function, nullptr, nullptr, nullptr);
    try {
        // Reads the header, so that a file that is no database fails here.
        Run("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        CloseBackend();
        throw;
    }
    DatabaseLogRecordStart(LogLevel::Debug) << "Opened " << Describe();
}

void SqliteSession::CloseBackend() {
    if (m_db != nullptr) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void SqliteSession::Run(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        const std::string message =
            FailureText(code, error != nullptr ? error : sqlite3_errstr(rc), SystemErrorOfLastFailure());
        sqlite3_free(error);
        ThrowSqliteError(code, message, sql);
    }
}

std::string SqliteSession::FailureText(int code, const std::string& message, int systemError) const {
    const int primary = code & 0xff;
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL) return message;
    std::string text = Describe() + ": " + message;
    // A full disk is the message itself (the library keeps no errno for it).
    if (primary == SQLITE_IOERR && systemError != 0) text += ": " + platform::ErrnoText(systemError);
    return text;
}

int SqliteSession::SystemErrorOfLastFailure() const {
    // The database file keeps the error of its own last failed call; the
    // library takes the thread's errno for the others, but only once it
    // has cleaned up after the failure, by when it is often gone.
    int error = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) error = 0;
    return error != 0 ? error : sqlite3_system_errno(m_db);
}

void SqliteSession::ThrowFailure(const std::string& queryText) {
    const int code = sqlite3_extended_errcode(m_db);
    ThrowSqliteError(code, FailureText(code, sqlite3_errmsg(m_db), SystemErrorOfLastFailure()), queryText);
}

void SqliteSession::BeginTransaction() { Run("BEGIN"); }

void SqliteSession::CommitTransaction() { Run("COMMIT"); }

void SqliteSession::RollbackTransaction() {
    if (sqlite3_get_autocommit(m_db) == 0) {
        Run("ROLLBACK");
    }
}

bool SqliteSession::TransactionActive() { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

std::unique_ptr<StatementHandle> SqliteSession::CreateHandle(std::shared_ptr<const StatementText> text,
                                                             uint64_t key) {
    return std::make_unique<SqliteHandle>(*this, std::move(text), key);
}

}  // namespace db

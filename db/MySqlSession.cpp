#include "db/MySqlSession.h"

#include <mysql.h>

#include <cstring>
#include <limits>
#include <mutex>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/BufferedResultSet.h"
#include "db/DbExceptions.h"
#include "db/MySqlErrors.h"

namespace db {

namespace {

constexpr unsigned long kClientFlags = CLIENT_FOUND_ROWS | CLIENT_REMEMBER_OPTIONS;
constexpr unsigned int kConnectTimeoutSeconds = 10;
constexpr unsigned int kUnsupportedInPreparedStatements = 1295;

bool IsIntegerType(enum_field_types type) {
    switch (type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR: return true;
        default: return false;
    }
}

ColumnValueType TypeOf(const MYSQL_FIELD& field) {
    switch (field.type) {
        case MYSQL_TYPE_TINY: return ColumnValueType::Boolean;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR: return ColumnValueType::Integer;
        case MYSQL_TYPE_LONGLONG: return ColumnValueType::BigInteger;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL: return ColumnValueType::Real;
        case MYSQL_TYPE_NULL: return ColumnValueType::Null;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            return field.charsetnr == 63 ? ColumnValueType::Blob : ColumnValueType::Text;
        default: return ColumnValueType::Text;
    }
}

// One result column as fetched.
struct ColumnBuffer {
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
    enum { Integer, Double, Bytes } kind = Bytes;
    bool isUnsigned = false;
    ColumnValueType type = ColumnValueType::Text;
};

class MySqlHandle : public StatementHandle {
public:
    MySqlHandle(MySqlSession& session, std::shared_ptr<const StatementText> text, uint64_t key)
        : StatementHandle(session, std::move(text), key), m_mysql(session) {
        Prepare();
    }
    ~MySqlHandle() override { Release(); }

    void Release() override {
        if (m_stmt != nullptr) {
            mysql_stmt_close(m_stmt);
            m_stmt = nullptr;
        }
        m_prepared = false;
        m_bound = false;
    }

    bool IsQuery() override {
        if (!m_prepared) Prepare();
        return m_stmt != nullptr && mysql_stmt_field_count(m_stmt) > 0;
    }

    std::unique_ptr<ResultSet> Execute(const ParameterSet& parameters) override {
        if (!m_prepared) Prepare();
        const StatementText& text = *Text();
        if (m_stmt == nullptr) {
            // A statement the server does not prepare (it has no parameters).
            auto result = std::make_unique<BufferedResultSet>(0, text.text);
            result->SetAffectedRowCount(static_cast<int64_t>(m_mysql.Run(text.positionalText)));
            result->SetLastInsertId(static_cast<int64_t>(mysql_insert_id(m_mysql.Handle())));
            return result;
        }

        BindParameters(text, parameters);
        if (mysql_stmt_execute(m_stmt) != 0) Fail();

        MYSQL_RES* metadata = mysql_stmt_result_metadata(m_stmt);
        if (metadata == nullptr) {
            auto result = std::make_unique<BufferedResultSet>(0, text.text);
            const my_ulonglong affected = mysql_stmt_affected_rows(m_stmt);
            result->SetAffectedRowCount(affected == static_cast<my_ulonglong>(-1) ? 0
                                                                                 : static_cast<int64_t>(affected));
            result->SetLastInsertId(static_cast<int64_t>(mysql_stmt_insert_id(m_stmt)));
            return result;
        }
        try {
            auto result = ReadRows(metadata, text.text);
            mysql_free_result(metadata);
            return result;
        } catch (...) {
            mysql_free_result(metadata);
            mysql_stmt_free_result(m_stmt);
            throw;
        }
    }

private:
    std::unique_ptr<ResultSet> ReadRows(MYSQL_RES* metadata, const std::string& queryText) {
        if (mysql_stmt_store_result(m_stmt) != 0) Fail();
        const unsigned int count = mysql_num_fields(metadata);
        const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
        std::vector<ColumnBuffer> columns(count);
        std::vector<MYSQL_BIND> binds(count);
        std::vector<ColumnValueType> types;
        for (unsigned int c = 0; c < count; ++c) {
            ColumnBuffer& column = columns[c];
            MYSQL_BIND& bind = binds[c];
            column.type = TypeOf(fields[c]);
            types.push_back(column.type);
            if (IsIntegerType(fields[c].type)) {
                column.kind = ColumnBuffer::Integer;
                column.isUnsigned = (fields[c].flags & UNSIGNED_FLAG) != 0;
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = &column.integer;
                bind.is_unsigned = column.isUnsigned;
            } else if (fields[c].type == MYSQL_TYPE_FLOAT || fields[c].type == MYSQL_TYPE_DOUBLE) {
                column.kind = ColumnBuffer::Double;
                bind.buffer_type = MYSQL_TYPE_DOUBLE;
                bind.buffer = &column.real;
            } else {
                column.kind = ColumnBuffer::Bytes;
                column.bytes.resize(fields[c].max_length + 1);
                bind.buffer_type = column.type == ColumnValueType::Blob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
                bind.buffer = column.bytes.data();
                bind.buffer_length = column.bytes.size();
            }
            bind.length = &column.length;
            bind.is_null = &column.isNull;
            bind.error = &column.error;
        }
        if (count > 0 && mysql_stmt_bind_result(m_stmt, binds.data()) != 0) Fail();

        auto result = std::make_unique<BufferedResultSet>(count, queryText);
        result->SetDefaultTypes(types);
        for (;;) {
            const int rc = mysql_stmt_fetch(m_stmt);
            if (rc == MYSQL_NO_DATA) break;
            if (rc == 1) Fail();
            for (unsigned int c = 0; c < count; ++c) {
                const ColumnBuffer& column = columns[c];
                Cell& cell = result->AddCell();
                if (column.isNull) continue;
                cell.type = column.type;
                switch (column.kind) {
                    case ColumnBuffer::Integer:
                        if (column.isUnsigned && static_cast<uint64_t>(column.integer) >
                                                     static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                            // Too large for a signed value: kept as its digits.
                            cell.storage = Cell::Bytes;
                            cell.bytes = std::to_string(static_cast<uint64_t>(column.integer));
                        } else {
                            cell.storage = Cell::Integer;
                            cell.integer = column.integer;
                        }
                        break;
                    case ColumnBuffer::Double:
                        cell.storage = Cell::Double;
                        cell.real = column.real;
                        break;
                    case ColumnBuffer::Bytes:
                        if (rc == MYSQL_DATA_TRUNCATED && column.length > column.bytes.size()) {
                            throw DbException("A result value was longer than the server announced",
                                              queryText);
                        }
                        cell.storage = Cell::Bytes;
                        cell.bytes.assign(column.bytes.data(), column.length);
                        break;
                }
            }
        }
        mysql_stmt_free_result(m_stmt);
        return result;
    }

    // Binds the values for the next run. The binding is kept between runs and
    // renewed only when a value's type or place changed: a statement run
    // again with values of the same kinds (a bulk insert binds thousands a
    // run) then sends no types, and the server sets up no conversions.
    // Lengths and NULL marks are read at each run from arrays of their own.
    void BindParameters(const StatementText& text, const ParameterSet& parameters) {
        const size_t count = text.positions.size();
        if (m_binds.size() != count) {
            m_binds.assign(count, MYSQL_BIND{});
            m_lengths.assign(count, 0);
            m_nulls.assign(count, 0);
            for (size_t i = 0; i < count; ++i) {
                m_binds[i].buffer_type = MYSQL_TYPE_NULL;
                m_binds[i].length = &m_lengths[i];
                m_binds[i].is_null = &m_nulls[i];
            }
            m_bound = false;
        }
        bool changed = !m_bound;
        for (size_t i = 0; i < count; ++i) {
            const BoundValue& value = parameters.Get(text.positions[i]);
            MYSQL_BIND& bind = m_binds[i];
            enum_field_types type = MYSQL_TYPE_NULL;
            void* buffer = nullptr;
            switch (value.kind) {
                case BoundValue::Null:
                    // The last type stays: it is not sent for a NULL.
                    m_nulls[i] = 1;
                    continue;
                case BoundValue::Integer:
                    type = MYSQL_TYPE_LONGLONG;
                    buffer = const_cast<int64_t*>(&value.integer);
                    break;
                case BoundValue::Double:
                    type = MYSQL_TYPE_DOUBLE;
                    buffer = const_cast<double*>(&value.real);
                    break;
                case BoundValue::Text:
                case BoundValue::Blob:
                    type = value.kind == BoundValue::Text ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
                    buffer = const_cast<char*>(value.bytes.data());
                    m_lengths[i] = value.bytes.size();
                    break;
            }
            m_nulls[i] = 0;
            if (bind.buffer_type != type || bind.buffer != buffer) {
                bind.buffer_type = type;
                bind.buffer = buffer;
                changed = true;
            }
        }
        if (changed && count > 0) {
            if (mysql_stmt_bind_param(m_stmt, m_binds.data()) != 0) Fail();
        }
        m_bound = true;
    }

    void Prepare() {
        Release();
        const StatementText& text = *Text();
        m_stmt = mysql_stmt_init(m_mysql.Handle());
        if (m_stmt == nullptr) {
            throw DbException("Cannot create a MySQL statement: out of memory", text.text);
        }
        if (mysql_stmt_prepare(m_stmt, text.positionalText.c_str(), text.positionalText.size()) != 0) {
            if (mysql_stmt_errno(m_stmt) == kUnsupportedInPreparedStatements && text.positions.empty()) {
                mysql_stmt_close(m_stmt);
                m_stmt = nullptr;
                m_prepared = true;
                return;
            }
            const unsigned int number = mysql_stmt_errno(m_stmt);
            const std::string state = mysql_stmt_sqlstate(m_stmt);
            const std::string message = mysql_stmt_error(m_stmt);
            Release();
            ThrowMySqlError(number, state, message, text.text);
        }
        const my_bool updateMaxLength = 1;
        mysql_stmt_attr_set(m_stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
        m_prepared = true;
    }

    [[noreturn]] void Fail() {
        // Bound again before the next run: the reset below may drop it.
        m_bound = false;
        const unsigned int number = mysql_stmt_errno(m_stmt);
        const std::string state = mysql_stmt_sqlstate(m_stmt);
        const std::string message = mysql_stmt_error(m_stmt);
        mysql_stmt_reset(m_stmt);
        ThrowMySqlError(number, state, message, Text()->text);
    }

    MySqlSession& m_mysql;
    MYSQL_STMT* m_stmt = nullptr;
    bool m_prepared = false;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<unsigned long> m_lengths;
    std::vector<my_bool> m_nulls;
    bool m_bound = false;
};

std::mutex g_libraryMutex;
int g_libraryUsers = 0;

}  // namespace

MySqlSession::MySqlSession(ConnectionParameters parameters, bool foreignKeyChecks)
    : m_parameters(std::move(parameters)), m_foreignKeyChecks(foreignKeyChecks) {}

MySqlSession::~MySqlSession() { CloseSession(); }

std::string MySqlSession::Describe() const {
    std::string text = "MySQL database \"" + m_parameters.database + "\" on ";
    text += m_parameters.host.empty() ? "localhost" : m_parameters.host;
    if (m_parameters.port != 0) {
        text += ':';
        text += std::to_string(m_parameters.port);
    }
    if (!m_parameters.socket.empty()) text += " (socket " + m_parameters.socket + ")";
    if (!m_parameters.user.empty()) text += " as " + m_parameters.user;
    return text;
}

void MySqlSession::ThrowNotOpen(const std::string& queryText) const {
    throw MySqlServerIsNotAvailableException("No session with the server is open (" + Describe() + ")",
                                             queryText);
}

void MySqlSession::Open() {
    MYSQL* mysql = mysql_init(nullptr);
    if (mysql == nullptr) {
        throw DbException("Cannot create a MySQL session: out of memory");
    }
    const my_bool off = 0;
    const unsigned int noLocalFiles = 0;
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &off);
    mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    auto text = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
    if (mysql_real_connect(mysql, text(m_parameters.host), m_parameters.user.c_str(),
                           m_parameters.password.c_str(), text(m_parameters.database), m_parameters.port,
                           text(m_parameters.socket), kClientFlags) == nullptr) {
        const unsigned int number = mysql_errno(mysql);
        const std::string state = mysql_sqlstate(mysql);
        const std::string message = mysql_error(mysql);
        mysql_close(mysql);
        ThrowMySqlError(number, state, "Cannot connect to " + Describe() + ": " + message, "");
    }
    m_mysql = mysql;
    try {
        if (!m_foreignKeyChecks) {
            Run("SET FOREIGN_KEY_CHECKS = 0;");
        }
    } catch (...) {
        CloseBackend();
        throw;
    }
    DatabaseLogRecordStart(LogLevel::Debug) << "Connected to " << Describe();
}

void MySqlSession::CloseBackend() {
    if (m_mysql != nullptr) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

void MySqlSession::Fail(const std::string& queryText) {
    ThrowMySqlError(mysql_errno(m_mysql), mysql_sqlstate(m_mysql), mysql_error(m_mysql), queryText);
}

uint64_t MySqlSession::Run(const std::string& sql) {
    if (mysql_real_query(m_mysql, sql.c_str(), sql.size()) != 0) Fail(sql);
    MYSQL_RES* rows = mysql_store_result(m_mysql);
    if (rows != nullptr) {
        mysql_free_result(rows);
        return 0;
    }
    if (mysql_field_count(m_mysql) != 0) Fail(sql);
    return mysql_affected_rows(m_mysql);
}

void MySqlSession::BeginTransaction() { Run("START TRANSACTION"); }

void MySqlSession::CommitTransaction() {
    if (mysql_commit(m_mysql) != 0) Fail("COMMIT");
}

void MySqlSession::RollbackTransaction() {
    if (mysql_rollback(m_mysql) != 0) Fail("ROLLBACK");
}

bool MySqlSession::TransactionActive() {
    // An error reply carries no server status, so ask: a deadlock, for
    // one, has rolled the whole transaction back.
    static const std::string query = "SELECT @@in_transaction";
    if (m_mysql == nullptr || mysql_real_query(m_mysql, query.c_str(), query.size()) != 0) return false;
    MYSQL_RES* rows = mysql_store_result(m_mysql);
    if (rows == nullptr) return false;
    MYSQL_ROW row = mysql_fetch_row(rows);
    const bool active = row != nullptr && row[0] != nullptr && std::strcmp(row[0], "0") != 0;
    mysql_free_result(rows);
    return active;
}

std::unique_ptr<StatementHandle> MySqlSession::CreateHandle(std::shared_ptr<const StatementText> text,
                                                            uint64_t key) {
    return std::make_unique<MySqlHandle>(*this, std::move(text), key);
}

MySqlInitializer::MySqlInitializer() {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (g_libraryUsers == 0) {
        if (mysql_library_init(0, nullptr, nullptr) != 0) {
            throw DbException("Cannot initialise the MySQL client library");
        }
        if (mysql_thread_safe() == 0) {
            mysql_library_end();
            throw DbException("The MySQL client library is not thread-safe");
        }
    }
    ++g_libraryUsers;
}

MySqlInitializer::~MySqlInitializer() {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    if (--g_libraryUsers == 0) {
        mysql_library_end();
    }
}

}  // namespace db

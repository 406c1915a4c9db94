#pragma once

#include <string>

#include "db/BackendSession.h"

struct sqlite3;

namespace db {

// One SQLite database file (":memory:" for a private in-memory database).
class SqliteSession : public BackendSession {
public:
    explicit SqliteSession(std::string path);
    ~SqliteSession() override;

    Backend GetBackend() const override { return Backend::Sqlite; }
    void Open() override;
    bool IsOpen() const override { return m_db != nullptr; }
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool TransactionActive() override;
    std::unique_ptr<StatementHandle> CreateHandle(std::shared_ptr<const StatementText> text,
                                                  uint64_t key) override;
    std::string Describe() const override { return "SQLite database \"" + m_path + "\""; }

    sqlite3* Handle() const { return m_db; }
    // Runs a text without parameters or rows; failures become db exceptions.
    void Run(const char* sql);
    // The library's message of a failure with the code; a failure of the
    // database's own files (I/O, disk full) names the database and the
    // system's cause (errno, 0: none known).
    std::string FailureText(int code, const std::string& message, int systemError) const;
    // The errno behind the connection's last failure; 0 when none is known.
    int SystemErrorOfLastFailure() const;
    // Throws the db exception of the connection's last failure.
    [[noreturn]] void ThrowFailure(const std::string& queryText);

protected:
    void CloseBackend() override;

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

}  // namespace db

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

protected:
    void CloseBackend() override;

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

}  // namespace db

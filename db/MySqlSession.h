#pragma once

#include <string>

#include "db/BackendSession.h"
#include "db/ConnectionParameters.h"

struct st_mysql;

namespace db {

// One session with a MySQL (or MariaDB) server through MariaDB Connector/C.
// Sessions count matched rows and never reconnect by themselves.
class MySqlSession : public BackendSession {
public:
    MySqlSession(ConnectionParameters parameters, bool foreignKeyChecks);
    ~MySqlSession() override;

    Backend GetBackend() const override { return Backend::MySql; }
    void Open() override;
    bool IsOpen() const override { return m_mysql != nullptr; }
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool TransactionActive() override;
    std::unique_ptr<StatementHandle> CreateHandle(std::shared_ptr<const StatementText> text,
                                                  uint64_t key) override;
    std::string Describe() const override;
    // A session that is not open is a server not reached yet: retried.
    [[noreturn]] void ThrowNotOpen(const std::string& queryText) const override;

    st_mysql* Handle() const { return m_mysql; }
    // Runs a text without parameters; rows are dropped. Returns the matched rows.
    uint64_t Run(const std::string& sql);

protected:
    void CloseBackend() override;

private:
    [[noreturn]] void Fail(const std::string& queryText);

    ConnectionParameters m_parameters;
    bool m_foreignKeyChecks;
    st_mysql* m_mysql = nullptr;
};

// Scope object that initialises the MySQL client library for its lifetime;
// refuses a client library that is not thread-safe.
class MySqlInitializer {
public:
    MySqlInitializer();
    ~MySqlInitializer();
    MySqlInitializer(const MySqlInitializer&) = delete;
    MySqlInitializer& operator=(const MySqlInitializer&) = delete;
};

}  // namespace db

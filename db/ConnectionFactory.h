#pragma once

#include <memory>
#include <string>

#include "db/Connection.h"
#include "db/ConnectionParameters.h"

namespace db {

// Makes connections; the caller connects them (Connection::Connect).
class IConnectionFactory {
public:
    virtual ~IConnectionFactory() = default;
    virtual std::unique_ptr<Connection> CreateConnection(const ConnectionParameters& parameters) = 0;
};

// The database file is the parameters' database text.
class SqliteConnectionFactory : public IConnectionFactory {
public:
    std::unique_ptr<Connection> CreateConnection(const ConnectionParameters& parameters) override;
};

// MySQL sessions count matched rows (found rows). With foreign-key checks
// off, every session runs "SET FOREIGN_KEY_CHECKS = 0;" when it connects.
class MySqlConnectionFactory : public IConnectionFactory {
public:
    explicit MySqlConnectionFactory(bool foreignKeyChecks = true) : m_foreignKeyChecks(foreignKeyChecks) {}
    std::unique_ptr<Connection> CreateConnection(const ConnectionParameters& parameters) override;

private:
    bool m_foreignKeyChecks;
};

// A connected connection for a "sqlite://" or "mysql://" URI. Another
// scheme reaches the assertion hook and throws Exception 101 naming the URI
// with its password masked.
std::unique_ptr<Connection> OpenConnectionFromUri(const std::string& uri, bool foreignKeyChecks = true);

}  // namespace db

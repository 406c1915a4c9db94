#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace sqltest {

// A connection whose statements fail or succeed as the test scripts them,
// and which records what was prepared, bound, executed and reconnected.
class FakeSqlConnection : public db::Connection {
public:
    // Called before each Execute with the number of Execute calls so far
    // (from 0); it may throw to make that execution fail.
    std::function<void(int32_t)> OnExecute;
    // The affected row count and last insert id each execution reports.
    int64_t AffectedRows = 1;
    int64_t LastInsertId = 7;
    // Rows a query returns: one integer column each.
    std::vector<int64_t> Rows;

    int32_t Executions = 0;
    int32_t Closes = 0;
    int32_t Reconnects = 0;
    std::vector<std::string> Prepared;
    // The parameters bound in the last statement, by number, as text.
    std::vector<std::pair<int32_t, std::string>> Bound;

    void Begin() override {}
    void Commit() override {}
    void Rollback() override {}
    void Reconnect() override { ++Reconnects; }
    void Close() override { ++Closes; }
    std::unique_ptr<db::Statement> Prepare(const db::QueryDescription& description) override;
    void Connect() override {}
    bool IsConnected() const override { return true; }
    db::Backend GetBackend() const override { return db::Backend::MySql; }
};

}  // namespace sqltest

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DbTestSupport.h"
#include "db/Connection.h"

namespace dbtest {

// Runs each test on a SQLite file, a private in-memory SQLite database and
// the MariaDB test server, with the same tables:
//   Parent(Id, Name unique) and Item(Id, ParentId -> Parent, Name not null,
//   Small int, Big bigint, Flag bool, Rate double, Data blob, Stamp bigint,
//   Note text, Amount int checked >= 0), and a trigger that refuses renaming
//   the parent called 'frozen'.
class BackendTest : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool IsMySql() const { return GetParam() == Target::MySql; }
    bool IsMemory() const { return GetParam() == Target::SqliteMemory; }
    // A statement text for the target's dialect.
    const std::string& Pick(const std::string& sqlite, const std::string& mySql) const {
        return IsMySql() ? mySql : sqlite;
    }
    int64_t AddParent(const std::string& name);
    int64_t CountItems();

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

std::string PrintTarget(const ::testing::TestParamInfo<Target>& info);

}  // namespace dbtest

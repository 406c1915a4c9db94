#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DbTestSupport.h"
#include "TargetTest.h"
#include "db/Connection.h"

namespace dbtest {

// Runs each test on a SQLite file, a private in-memory SQLite database and
// the MariaDB test server, with the same tables:
//   Parent(Id, Name unique) and Item(Id, ParentId -> Parent, Name not null,
//   Small int, Big bigint, Flag bool, Rate double, Data blob, Stamp bigint,
//   Note text, Amount int checked >= 0), and a trigger that refuses renaming
//   the parent called 'frozen'.
class BackendTest : public TargetTest {
protected:
    void SetUp() override;
    void TearDown() override;

    bool IsMemory() const { return GetParam() == Target::SqliteMemory; }
    int64_t AddParent(const std::string& name);
    int64_t CountItems();

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

}  // namespace dbtest

#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "CodeBaseTestSupport.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"

namespace codebase_test {

// A folder, an environment with the mutex check on, a factory, and the
// environment's mutex held by the test's thread.
class TableFixtureBase {
protected:
    TableFixtureBase();
    ~TableFixtureBase();

    std::shared_ptr<CodeBaseTable> NewTable(const std::string& name) { return m_factory.CreateTable(*m_environment, name); }

    TempFolder m_folder;
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    CodeBaseTableFactory m_factory;
    std::unique_lock<CodeBaseMutex> m_lock;
};

// People: Id (Int32), Name (counted string, 22), Big (Int64), Ratio
// (Double), Notes (memo), Level (Numeric 5); tags "Id_tag" (unique) and
// "Nam_tag" (not unique).
const TableStructure& PeopleStructure();

// Appends one person.
void AppendPerson(ICodeBaseTable& table, int32_t id, const std::string& name, bool deleted = false);

}  // namespace codebase_test

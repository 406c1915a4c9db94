/*
 * Provides the shared setup for table tests and the People structure. Members are initialised in
 * declaration order: the folder before the factory that uses its path, and the environment before
 * the lock that takes its mutex. NewTable creates tables through the factory in that environment,
 * while the test's thread holds the lock.
 */
#include "TableTestSupport.h"

namespace codebase_test {

TableFixtureBase::TableFixtureBase()
    : m_environment(CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1))), m_factory(m_folder.Path()),
      m_lock(m_environment->GetMutex()) {
    // The mutex check is switched on only after the constructor has taken the lock.
    m_environment->SetMutexCheck(true);
}

TableFixtureBase::~TableFixtureBase() = default;

const TableStructure& PeopleStructure() {
    static const FieldInfo kFields[] = {
        FieldInfo("Id", FieldInfo::Int32),        FieldInfo("Name", FieldInfo::Character, 22),
        FieldInfo("Big", FieldInfo::Int64),       FieldInfo("Ratio", FieldInfo::Double),
        FieldInfo("Notes", FieldInfo::Memo),      FieldInfo("Level", FieldInfo::Numeric, 5),
    };
    // The structure is built once, on first call, from the six fields, and the callback adds its
    // two index tags.
    static const StaticTableStructure structure(kFields, 6, [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSubstringIndex(s, "Nam_tag", "Name", 1, 20);
    });
    return structure;
}

void AppendPerson(ICodeBaseTable& table, int32_t id, const std::string& name, bool deleted) {
    auto scope = table.Append({id, false});
    table.SetInt32("Id", id);
    table.SetString("Name", name);
    // The record is committed before it is deleted, so deletion applies to a record that already
    // exists.
    scope->Commit();
    if (deleted) {
        table.DeleteRecord();
    }
}

}  // namespace codebase_test

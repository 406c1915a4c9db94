// A table with memos and an index written by our own engine goes through
// the register and comes back byte for byte; the index is not uploaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/IndexInfo.h"
#include "codebase/TableStructure.h"
#include "tests/storage/backupregister/RegisterFixture.h"

using namespace backupregister_test;

namespace {

void WriteEngineTable(const std::string& folder) {
    static const FieldInfo kEngineFields[] = {
        FieldInfo("Id", FieldInfo::Int32),
        FieldInfo("Name", FieldInfo::Character, 22),
        FieldInfo("Notes", FieldInfo::Memo),
    };
    static const StaticTableStructure structure(kEngineFields, 3,
                                                [](TableStructure& s) { AddSingleFieldIndex(s, "Id_tag", "Id", 2); });
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    std::unique_lock<CodeBaseMutex> lock(environment->GetMutex());
    CodeBaseTableFactory factory(folder);
    auto table = factory.CreateTable(*environment, "EN");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    for (int32_t id = 0; id < 3000; ++id) {
        auto scope = table->Append({id, false});
        table->SetInt32("Id", id);
        table->SetString("Name", "name " + std::to_string(id));
        table->SetMemoValue("Notes", std::string(size_t(id % 7) * 90, char('a' + id % 26)));
        scope->Commit();
        if (id % 100 == 3) table->DeleteRecord();
    }
    table->CloseTable();
}

}  // namespace

TEST(EngineTableRegister, TableWithMemosRoundTripsAndItsIndexStaysLocal) {
    RegisterFixture f;
    WriteEngineTable(f.local);
    const ByteVector data = ReadBytes(f.local + "/EN.d");
    const ByteVector memo = ReadBytes(f.local + "/EN.e");
    ASSERT_TRUE(std::filesystem::exists(f.local + "/EN.x"));
    const std::vector<TableComponents> tables = {TableComponents("EN", 3, false, kAllTableComponentFlags)};
    {
        auto synchronizer = f.Synchronizer(f.local);
        TableList list(f.local, tables);
        synchronizer->SynchronizeComponents(list, 0, nullptr, 3, true);
        synchronizer->CommitComponents(true);
    }
    for (const std::string& name : FilesIn(f.remote)) EXPECT_NE(name.rfind("EN.x", 0), 0u) << name;
    const std::string restored = f.scratch.File("restored");
    auto synchronizer = f.Synchronizer(restored);
    TableList list(restored, tables);
    bool indexRemoved = false;
    synchronizer->SynchronizeComponents(list, 0, &indexRemoved, 3, true);
    EXPECT_EQ(ReadBytes(restored + "/EN.d"), data);
    EXPECT_EQ(ReadBytes(restored + "/EN.e"), memo);
    EXPECT_FALSE(std::filesystem::exists(restored + "/EN.x"));
}

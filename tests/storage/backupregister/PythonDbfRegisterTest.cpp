// A table written by python3-dbf goes through the register: its trailing
// end-of-file byte is refused, stripped it is committed and restored, and
// python3-dbf and pgdbf read the restored table.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/storage/backupregister/RegisterFixture.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

namespace {

ByteVector PythonDbfTable(const testsupport::TempFolder& scratch) {
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1], 'ID N(6,0); NAME C(22)', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\n"
        "for i in range(30000): t.append((i, 'name%d' % i))\n"
        "dbf.delete(t[3])\n"
        "t.close()\n";
    int exitCode = -1;
    RunShell("/usr/bin/python3 -c \"" + script + "\" '" + scratch.File("py.dbf") + "' 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0);
    return ReadBytes(scratch.File("py.dbf"));
}

std::vector<TableComponents> PythonTables() { return {TableComponents("PY", 3, false, TableComponentDataFlag)}; }

void CommitPython(RegisterFixture& f) {
    auto synchronizer = f.Synchronizer(f.local);
    TableList tables(f.local, PythonTables());
    synchronizer->SynchronizeComponents(tables, 0, nullptr, 3, true);
    synchronizer->CommitComponents(false);
}

}  // namespace

TEST(PythonDbfRegister, EndOfFileByteIsRefusedAndTheStrippedTableRoundTrips) {
    RegisterFixture f;
    ByteVector table = PythonDbfTable(f.scratch);
    ASSERT_EQ(table.back(), 0x1A);
    f.WriteLocal("PY.d", table);
    EXPECT_THROW(CommitPython(f), BackupRegisterCorruptionException);
    EXPECT_TRUE(FilesIn(f.remote).empty());

    table.pop_back();
    f.WriteLocal("PY.d", table);
    CommitPython(f);
    const std::string restored = f.scratch.File("restored");
    auto synchronizer = f.Synchronizer(restored);
    TableList tables(restored, PythonTables());
    synchronizer->SynchronizeComponents(tables, 0, nullptr, 3, true);
    ASSERT_EQ(ReadBytes(restored + "/PY.d"), table);

    fs::copy_file(restored + "/PY.d", f.scratch.File("back.dbf"));
    int exitCode = -1;
    const std::string read = RunShell(
        "/usr/bin/python3 -c \"import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
        "print(len(t), t[29999].name.strip(), dbf.is_deleted(t[3]))\" '" + f.scratch.File("back.dbf") + "' 2>&1",
        &exitCode);
    EXPECT_EQ(exitCode, 0) << read;
    EXPECT_EQ(read, "30000 name29999 True\n");
    const std::string sql = RunShell("pgdbf '" + f.scratch.File("back.dbf") + "' 2>&1", &exitCode);
    EXPECT_EQ(exitCode, 0) << sql.substr(0, 500);
    EXPECT_NE(sql.find("name29999"), std::string::npos);
}

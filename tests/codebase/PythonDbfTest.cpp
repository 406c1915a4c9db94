// Tables written by python3-dbf open through the layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TableTestSupport.h"
#include "codebase/SearchKey.h"

namespace {

class PythonDbfTest : public codebase_test::TableFixtureBase, public ::testing::Test {};

// python3-dbf writes a Visual FoxPro table with one deleted record and a long memo. The layer
// reads it, rebuilds its tags and appends to it, and python3-dbf then reads the result back.
TEST_F(PythonDbfTest, OpensAndExtendsATableWrittenByPythonDbf) {
    // Names are written as counted strings: two length bytes, then the text.
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1], 'ID I; NAME C(22); LEVEL N(5,0); RATIO B; NOTES M', dbf_type='vfp')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((7, '\\x00\\x03Ann', 12, 0.5, 'first memo'))\n"
        "t.append((9, '\\x00\\x03Bob', -3, -1.25, ''))\n"
        "t.append((4, '\\x00\\x02Cy', 0, 2.0, 'x'*2000))\n"
        "dbf.delete(t[1])\n"
        "t.close()\n";
    // Starts at -1 so an unchanged value would not pass as success.
    int exitCode = -1;
    const std::string output =
        codebase_test::RunProgram({"/usr/bin/python3", "-c", script, m_folder.File("py.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The layer finds table "py" under the .d and .e names, so the python files are renamed to
    // match.
    std::filesystem::rename(m_folder.File("py.dbf"), m_folder.File("py.d"));
    std::filesystem::rename(m_folder.File("py.fpt"), m_folder.File("py.e"));

    {
        auto table = NewTable("py");
        // Opened without a structure, so ReadStructure must take the fields from the file itself.
        table->OpenTable(CodeBaseOpenMode::ReadOnly);
        const auto structure = table->ReadStructure();
        ASSERT_EQ(structure->GetFieldCount(), 5u);
        // The script's I, C(22), N(5,0), B and M columns map to Int32, Character 22, Numeric 5,
        // Double and Memo, and the names keep the file's upper case.
        EXPECT_EQ(structure->GetField(0), FieldInfo("ID", FieldInfo::Int32, 0, 0));
        EXPECT_EQ(structure->GetField(1), FieldInfo("NAME", FieldInfo::Character, 22, 1));
        EXPECT_EQ(structure->GetField(2), FieldInfo("LEVEL", FieldInfo::Numeric, 5, 2));
        EXPECT_EQ(structure->GetField(3), FieldInfo("RATIO", FieldInfo::Double, 0, 3));
        EXPECT_EQ(structure->GetField(4), FieldInfo("NOTES", FieldInfo::Memo, 0, 4));
        EXPECT_EQ(table->GetRecordCount(), 3u);
        ASSERT_TRUE(table->Top());
        EXPECT_EQ(table->GetInt32("Id"), 7);
        // Field lookup ignores case ("Name" finds NAME), and GetString drops the two-byte length
        // prefix from "\0\3Ann".
        EXPECT_EQ(table->GetString("Name"), "Ann");
        EXPECT_EQ(table->GetInt32("Level"), 12);
        EXPECT_DOUBLE_EQ(table->GetDouble("Ratio"), 0.5);
        EXPECT_EQ(table->GetMemoValue("Notes"), "first memo");
        ASSERT_TRUE(table->Skip());
        // A walk without a tag still visits the deleted second record.
        EXPECT_TRUE(table->IsDeleted());
        EXPECT_EQ(table->GetInt32("Level"), -3);
        // -1.25 comes back as -1.
        EXPECT_EQ(table->GetDoubleAsInt64("Ratio"), -1);
        ASSERT_TRUE(table->Skip());
        EXPECT_EQ(table->GetString("Name"), "Cy");
        EXPECT_EQ(table->GetMemoValue("Notes"), std::string(2000, 'x'));
        EXPECT_FALSE(table->Skip());
    }

    // Opened for writing with a structure: the tags are built over its rows.
    TableStructure structure;
    // Mixed-case names and the same types as the file, so the fingerprints compared below must
    // match.
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    structure.AddField(FieldInfo("Level", FieldInfo::Numeric, 5));
    structure.AddField(FieldInfo("Ratio", FieldInfo::Double));
    structure.AddField(FieldInfo("Notes", FieldInfo::Memo));
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSubstringIndex(structure, "Nam_tag", "Name", 1, 20);
    auto table = NewTable("py");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    EXPECT_EQ(ComputeTableFingerprint(*table->ReadStructure()), ComputeTableFingerprint(structure));
    // Binary mode applies here because the tags are built new over the existing rows.
    EXPECT_EQ(table->GetIndexMode(), IndexMode::Binary);
    table->SelectTag("Nam_tag");
    ASSERT_TRUE(table->SeekExact("Cy"));
    EXPECT_EQ(table->GetInt32("Id"), 4);
    // Bob's record is deleted, so the tag does not find it.
    EXPECT_FALSE(table->SeekExact("Bob"));  // deleted
    // The largest Id is 9, in the deleted record, so the next Id is 10; deleted records count.
    EXPECT_EQ(table->GetNextId("Id"), 10);
    {
        auto scope = table->Append({});
        table->SetInt32("Id", 10);
        table->SetString("Name", "Dee");
        table->SetMemoValue("Notes", "added here");
        scope->Commit();
    }
    table->CloseTable();

    // And python3-dbf reads what we added.
    std::filesystem::copy_file(m_folder.File("py.d"), m_folder.File("back.dbf"));
    std::filesystem::copy_file(m_folder.File("py.e"), m_folder.File("back.fpt"));
    const std::string readBack = codebase_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "for r in t: print(r.id, r.name[2:].strip(), dbf.is_deleted(r), r.notes[:10])\n",
         m_folder.File("back.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << readBack;
    // The script prints the name without its two length bytes and the first ten memo characters.
    // Bob's empty memo leaves a trailing space, and Dee comes last with Id 10.
    EXPECT_EQ(readBack, "7 Ann False first memo\n9 Bob True \n4 Cy False xxxxxxxxxx\n10 Dee False added here\n");
}

}  // namespace

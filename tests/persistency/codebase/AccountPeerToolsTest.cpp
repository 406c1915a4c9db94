// Tools we did not write read what the account persistencies wrote:
// python3-dbf the converted "account_node" and "storage_node" tables,
// XBase::Index (libdbd-xbase-perl) the statistics history tag newest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "codebase/CodeBaseTableCursor.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

// Checks that outside readers accept what the account persistencies write: python3-dbf reads
// converted tables, and Perl's XBase::Index walks a compound index tag. ReadWithPythonDbf copies a
// table's ".d" file, and its ".e" file when one exists, to peer.dbf and peer.fpt. It then runs a
// short Python script that prints the field names and one line per record from the caller's row
// expression, and returns that output after expecting exit code 0. std::filesystem::copy_file
// fails by default when the target exists, so a second call in the same folder needs both copies
// removed first.
std::string ReadWithPythonDbf(const TempFolder& folder, const std::string& name, const std::string& rows) {
    std::filesystem::copy_file(folder.File(name + ".d"), folder.File("peer.dbf"));
    // Only tables with a memo file have a ".e" file to copy.
    if (std::filesystem::exists(folder.File(name + ".e"))) {
        std::filesystem::copy_file(folder.File(name + ".e"), folder.File("peer.fpt"));
    }
    int exitCode = -1;
    // rows is pasted as the loop body after a one-space indent, so it must be a single Python
    // statement.
    const std::string output = RunProgram({"/usr/bin/python3", "-c",
                                           "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
                                           "print(','.join(t.field_names))\n"
                                           "for r in t:\n " + rows + "\n",
                                           folder.File("peer.dbf")},
                                          &exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    return output;
}

TEST(AccountPeerToolsTest, PythonDbfReadsConvertedAccountNodesAndStorageNodes) {
    TempFolder folder;
    // v1 is an account_node layout without the noderole, flags, priority and reservstmb columns
    // that the expected header lists, so opening it below converts the file.
    const auto v1 = MakeStructure({{"Id", FieldInfo::Int32},
                                   {"AccountId", FieldInfo::Int32},
                                   {"NodeId", FieldInfo::Int32},
                                   {"NodeGuid", FieldInfo::Character, 52}});
    WithTable(folder.Path().string(), "account_node", v1.get(), [](CodeBaseTable& table) {
        // Two records with ids 1 and 2 and account 7; NodeId is never set.
        for (int32_t id : {1, 2}) {
            auto append = table.Append({});
            table.SetInt32("Id", id);
            table.SetInt32("AccountId", 7);
            table.SetString("NodeGuid", "g" + std::to_string(id));
            append->Commit();
        }
        // The expected output shows record 2 as deleted after conversion, so the deleted mark has
        // to survive it.
        table.DeleteRecord();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    {
        // The inner scope destroys the persistency before its files are copied for Python.
        AccountNodePersistencyCodeBase nodes(factory, true);
        nodes.Open(nullptr);
    }
    // The [2:] slice drops the first two stored characters of nodeguid before comparing with "g1"
    // and "g2".
    EXPECT_EQ(ReadWithPythonDbf(folder, "account_node",
                                "print(r.id, r.accountid, r.nodeguid[2:].strip(), r.noderole, dbf.is_deleted(r))"),
              "id,accountid,nodeid,nodeguid,noderole,flags,priority,reservstmb\n"
              "1 7 g1 1 False\n2 7 g2 2 True\n");

    {
        StorageNodePersistencyCodeBase nodes(factory, true);
        StorageNodeInfo node;
        node.CommonInfo.Name = NameText(OptionalNonEmptyString("n1"));
        node.CommonInfo.Family = NameText(OptionalNonEmptyString("f"));
        node.CommonInfo.User = NameText(OptionalNonEmptyString("u"));
        node.CommonInfo.Password = NameText(OptionalNonEmptyString("secret"));
        node.CommonInfo.Host = NameText(OptionalNonEmptyString("h"));
        node.CommonInfo.StorageId = 4;
        nodes.AddStorageNode(node);
    }
    // These copies were made for account_node; copy_file would refuse to overwrite them for
    // storage_node.
    std::filesystem::remove(folder.File("peer.dbf"));
    std::filesystem::remove(folder.File("peer.fpt"));
    const std::string output =
        ReadWithPythonDbf(folder, "storage_node", "print(r.id, r.name[2:].strip(), r.storageid, r.details.strip())");
    // The details column is expected to carry the host as JSON.
    EXPECT_NE(output.find("1 n1 4 {\"host\":\"h\"}"), std::string::npos) << output;
    // The password given to AddStorageNode must not appear in any printed field.
    EXPECT_EQ(output.find("secret"), std::string::npos);
}

TEST(AccountPeerToolsTest, XBaseIndexListsTheStatisticsHistoryNewestFirst) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    WithTable(path, "common_stat_history", &CommonStatisticsHistoryStructure(), [](CodeBaseTable& table) {
        // Forty records over four tokens; timestamps are 1000 + (i * 37) % 41, and because 37 and
        // 41 are coprime, i from 0 to 39 gives 40 distinct times in 1000..1040, for example i = 1
        // gives 1037 and i = 2 gives 1033.
        for (int i = 0; i < 40; ++i) {
            auto append = table.Append({});
            table.SetInt32("Id", i + 1);
            table.SetString("Token", "tok" + std::to_string(i % 4));
            StatisticsBookkeeping header;
            header.Timestamp = UnixTime::FromSeconds(1000 + (i * 37) % 41);
            WriteCommonStatisticsValues(table, header, StatisticsValues(), false);
            append->Commit();
        }
    });
    // The index file is copied under a .cdx name so XBase::Index can open it.
    std::filesystem::copy_file(folder.File("common_stat_history.x"), folder.File("history.cdx"));
    // The script prints the record number of each key the tag yields, in the tag's own order.
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print \"$recno\\n\"; }\n";
    // A null structure opens the file as it was written above.
    WithTable(path, "common_stat_history", nullptr, [&](CodeBaseTable& table) {
        std::vector<std::string> ours;
        std::vector<int32_t> stamps;
        // The no-op deleter lets the cursor share the table WithTable owns without deleting it.
        auto shared = std::shared_ptr<CodeBaseTable>(&table, [](CodeBaseTable*) {});
        // Walks TknTs_tag forward, collecting each record number in the order the tag gives.
        CodeBaseTableCursor cursor(shared, "TknTs_tag", "", CodeBaseTableCursor::Forward);
        while (cursor.Next()) {
            ours.push_back(std::to_string(table.RecNo()));
            if (table.GetString("Token") == "tok0") {
                stamps.push_back(table.GetInt32("Timestamp"));
            }
        }
        // Within one token the tag orders timestamps newest first, so the tok0 stamps read in
        // reverse must be ascending.
        EXPECT_TRUE(std::is_sorted(stamps.rbegin(), stamps.rend()));
        int exitCode = -1;
        const std::string output = RunProgram(
            {"perl", "-e", script, folder.File("history.cdx"),
             table.GetEngineTable()->StoredTagName(TagNameInMode("TknTs_tag", table.GetIndexMode()))},
            &exitCode);
        ASSERT_EQ(exitCode, 0) << output;
        std::vector<std::string> theirs;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) theirs.push_back(line);
        EXPECT_EQ(ours.size(), 40u);
        // Perl's walk of the same tag must give the same 40 record numbers in the same order.
        EXPECT_EQ(theirs, ours);
    });
}

}  // namespace

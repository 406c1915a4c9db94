// Accounts and account nodes migrated to the MariaDB test server by the real
// program and rolled back into an empty folder: pgdbf, which knows nothing of
// our engine, reads the same rows from both tables, and their records are
// the same bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationProgram.h"

namespace {

namespace fs = std::filesystem;
using migrationtest::MigrationProgramFolder;
using migrationtest::SplitLines;

constexpr int kRoundTripRunMs = 300000;
constexpr int32_t kRoundTripRows = 250;
constexpr int32_t kRoundTripLargestId = 2147483647;

// Values at the edges of the columns: the longest name, the largest id and
// sizes, a removed account, empty and long feature texts.
void WriteRoundTripTables(const std::string& folder) {
    CodeBaseTableFactory tables(folder);
    AccountPersistencyCodeBase accounts(tables, false);
    AccountNodePersistencyCodeBase nodes(tables, false);
    for (int32_t n = 1; n <= kRoundTripRows; ++n) {
        const int32_t id = n == kRoundTripRows ? kRoundTripLargestId : n;
        AccountInfoWithPlacement row;
        AccountInfo& account = row.Account;
        account.Id = id;
        account.Name = NameText(OptionalNonEmptyString(n == 2 ? std::string(50, 'n') : "account" + std::to_string(n)));
        account.Password = NameText(OptionalNonEmptyString("pw" + std::to_string(n)));
        account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(n)));
        account.PartnerId = n % 7 + 1;
        account.ProductId = 1;
        account.CreationTime = UnixTime::FromSeconds(n == 3 ? 0 : 1000 + n);
        account.ExpirationTime = UnixTime::FromSeconds(n == 4 ? 2147483647 : 2000);
        account.ExpectedBackupSize = n == 5 ? int64_t{9223372036854775807} : int64_t{n} * 1024;
        account.RemovalTime = UnixTime::FromSeconds(n == 6 ? 1700000000 : 0);
        if (n % 10 == 0) account.Features = std::string(n == 10 ? 255 : 20, 'f');
        accounts.StoreWithId(row);

        AccountNodeInfo node;
        node.Id = id;
        node.AccountId = id;
        node.StorageNodeId = n % 3 + 1;
        node.StorageNodeGuid = n == 7 ? std::string(36, 'g') : "guid" + std::to_string(n);
        node.ReservedStorage_Obsolete = n == 8 ? int64_t{9223372036854775807} / 1048576 : int64_t{n % 5};
        nodes.StoreWithId(node);
    }
    accounts.Flush();
    nodes.Flush();
}

// The table's files under the names the readers expect.
std::string RoundTripForeignCopy(const std::string& folder, const std::string& table, const std::string& copyFolder) {
    fs::create_directories(copyFolder);
    const std::string base = (fs::path(copyFolder) / table).string();
    fs::copy_file(fs::path(folder) / (table + ".d"), base + ".dbf", fs::copy_options::overwrite_existing);
    if (fs::exists(fs::path(folder) / (table + ".e"))) {
        fs::copy_file(fs::path(folder) / (table + ".e"), base + ".fpt", fs::copy_options::overwrite_existing);
    }
    return base;
}

// pgdbf's table definition, then its data rows sorted.
std::vector<std::string> RoundTripPgdbfRows(const std::string& base) {
    std::vector<std::string> command = {"/usr/bin/pgdbf", "-s", "UTF-8"};
    if (fs::exists(base + ".fpt")) command.insert(command.end(), {"-m", base + ".fpt"});
    command.push_back(base + ".dbf");
    testsupport::ChildProgram reader(command);
    EXPECT_EQ(reader.Wait(60000), 0) << reader.Output();
    std::vector<std::string> definition;
    std::vector<std::string> rows;
    bool inData = false;
    for (const std::string& line : SplitLines(reader.Output())) {
        if (line == "\\.") inData = false;
        if (inData) rows.push_back(line);
        if (line.rfind("CREATE TABLE", 0) == 0) definition.push_back(line);
        if (line.rfind("\\COPY ", 0) == 0) inData = true;
    }
    std::sort(rows.begin(), rows.end());
    definition.insert(definition.end(), rows.begin(), rows.end());
    return definition;
}

// Every record of the .dbf file as bytes in hex, deletion mark included,
// sorted: read from the file's header alone, so the text and binary fields
// pgdbf shows empty are compared as well.
std::vector<std::string> RoundTripRawRecords(const std::string& base) {
    testsupport::ChildProgram reader(
        {"/usr/bin/python3", "-c",
         "import struct,sys\n"
         "data=open(sys.argv[1],'rb').read()\n"
         "count,header,length=struct.unpack('<IHH',data[4:12])\n"
         "rows=[data[header+i*length:header+(i+1)*length].hex() for i in range(count)]\n"
         "print('\\n'.join(sorted(rows)))\n",
         base + ".dbf"});
    EXPECT_EQ(reader.Wait(60000), 0) << reader.Output();
    return SplitLines(reader.Output());
}

TEST(MigrationRoundTripTest, MigratedAndRolledBackTablesReadTheSameInPgdbf) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    MigrationProgramFolder program;
    WriteRoundTripTables(program.Path("db"));
    const std::string back = program.Path("back");
    fs::create_directories(back);

    struct RoundTripTable {
        const char* argument;
        const char* file;
        const char* finished;
    };
    const RoundTripTable tables[] = {
        {"account", "account", "[Account] rollback is finished! Records processed 250,"},
        {"account_node", "account_node", "[AccountNode] rollback is finished! Records processed 250,"},
    };
    for (const RoundTripTable& table : tables) {
        SCOPED_TRACE(table.argument);
        std::vector<std::string> migration = program.Migration("roundtrip");
        for (size_t i = 0; i + 1 < migration.size(); ++i) {
            if (migration[i] == "-management-db-uri") migration[i + 1] = server.Uri();
        }
        migration.insert(migration.end(), {"-only-one-table", table.argument});
        testsupport::ChildProgram migrate(migration);
        ASSERT_EQ(migrate.Wait(kRoundTripRunMs), 0) << migrate.Output();

        testsupport::ChildProgram rollback({program.Program(), "cloud.sql.rollback", "-codebase-db-path",
                                            back, "-only-one-table", table.argument, "-server-uri",
                                            server.Uri()});
        ASSERT_EQ(rollback.Wait(kRoundTripRunMs), 0) << rollback.Output();
        EXPECT_NE(rollback.Output().find(table.finished), std::string::npos) << rollback.Output();

        const std::string original = RoundTripForeignCopy(program.Path("db"), table.file, program.Path("foreign-original"));
        const std::string rolledBack = RoundTripForeignCopy(back, table.file, program.Path("foreign-back"));
        const std::vector<std::string> expected = RoundTripPgdbfRows(original);
        // The definition and every row; pgdbf leaves out the removed
        // account, whose record the table keeps marked as deleted.
        const size_t deleted = std::string(table.file) == "account" ? 1 : 0;
        EXPECT_EQ(expected.size(), 1u + kRoundTripRows - deleted);
        EXPECT_EQ(RoundTripPgdbfRows(rolledBack), expected);
        const std::vector<std::string> records = RoundTripRawRecords(original);
        EXPECT_EQ(records.size(), static_cast<size_t>(kRoundTripRows));
        EXPECT_EQ(RoundTripRawRecords(rolledBack), records);
    }
}

}  // namespace

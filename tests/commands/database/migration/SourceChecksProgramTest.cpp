// The real program over sources an operator really has: tables it must
// change on a private copy, a run killed while it holds such copies, a
// memo file cut short, a mistyped folder, a unique key repeated, partners
// that name regions no table holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "db/ConnectionParameters.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScopedVariable.h"

namespace {

namespace fs = std::filesystem;
using migrationtest::MigrationProgramFolder;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kSourceRunMs = 300000;

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned Mode(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0u;
}

// Long details, so that the memo file has blocks to cut.
std::string LongAuditDetails(int32_t i) { return "details of action " + std::to_string(i) + std::string(200, 'd'); }

class SourceChecksProgramTest : public ::testing::Test {
protected:
    // The program keeps its scratch in the data folder, and any temporary
    // file in a folder of the case's own.
    SourceChecksProgramTest()
        : m_dataFolder("PROGRAMDATA", m_program.Path("programdata")), m_temporary(m_program.Path("tmp")) {
        fs::create_directories(m_program.Path("tmp"));
    }

    std::string StagingParent() const {
        return m_program.Path("programdata") + "/UnknownCompany/UnknownProduct/Temp";
    }

    std::vector<std::string> Migration(const std::string& target, const std::string& table) const {
        std::vector<std::string> command = m_program.Migration(target);
        if (!table.empty()) command.insert(command.end(), {"-only-one-table", table});
        return command;
    }

    testsupport::ProgramResult Run(const std::vector<std::string>& command) const {
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = kSourceRunMs / 1000;
        return testsupport::RunProgram(command, options);
    }

    std::string Sqlite(const std::string& file, const std::string& sql) const {
        return testsupport::ShellOutput("sqlite3 -batch -noheader -separator '|' '" + m_program.Path(file) + "' \"" +
                                        sql + "\" 2>&1");
    }

    // One location, and a partner for each region id (0: none), at that
    // location.
    void WritePartnersNamingRegions(const std::vector<int32_t>& regions) const {
        CodeBaseTableFactory tables(m_program.Path("db"));
        LocationPersistencyCodeBase locations(tables);
        LocationInfo location;
        location.Name = NameText(OptionalNonEmptyString("Oslo"));
        const int32_t oslo = locations.AddLocation(location);
        locations.Open(nullptr);  // the distances too, empty
        PartnerPersistencyCodeBase partners(tables);
        partners.Open(nullptr);
        int32_t second = 1000;
        for (const int32_t region : regions) {
            PartnerInfo partner;
            partner.Name = NameText(OptionalNonEmptyString("partner" + std::to_string(second)));
            partner.Level = PartnerLevel::Reseller;
            partner.State = PartnerState::InTrial;
            partner.ServiceType = PartnerServiceType::AllInclusive;
            partner.LocationId = oslo;
            AdvancedPartnerPropertiesInfo advanced;
            advanced.RegionId = region;
            partner.AdvancedPartnerProperties = advanced;
            partners.AddPartner(partner, UnixTime::FromSeconds(second++));
        }
    }

    MigrationProgramFolder m_program;
    testsupport::ScopedVariable m_dataFolder;
    testsupport::ScopedTemporaryFolder m_temporary;
};

// A killed run leaves its private copies behind; the next run removes
// them at its start, even when it copies nothing itself, and only them: a
// copy whose process still runs stays.
TEST_F(SourceChecksProgramTest, CopiesOfAKilledRunArePrivateToTheDataFolderAndTheNextRunRemovesThem) {
    // Enough that the run is still at work when it is held.
    constexpr int32_t kAccounts = 5000;
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), kAccounts);
    // Without its index file the table is read from an indexed copy.
    const std::string index = m_program.Path("db") + "/account.x";
    fs::rename(index, m_program.Path("account.x"));
    const std::string parent = StagingParent();
    fs::create_directories(parent);
    // A process that has ended, and one that runs (this one).
    testsupport::ProgramResult ended = testsupport::RunProgram({"/bin/sh", "-c", "echo $$"});
    const std::string gone = "quindle-source-" + ended.out.substr(0, ended.out.find('\n')) + "-Ab12Cd";
    const std::string live = "quindle-source-" + std::to_string(::getpid()) + "-Ef34Gh";
    for (const std::string& name : {gone, live}) {
        fs::create_directories(parent + "/" + name);
        std::ofstream(parent + "/" + name + "/user.d") << "copy";
    }

    std::string staging;
    {
        testsupport::ChildProgram run(Migration("killed", "account"));
        // The copies are made before the first table is written.
        ASSERT_TRUE(run.WaitForText("[Account] start migration!\n", kSourceRunMs)) << run.Output();
        run.Pause();
        for (const std::string& name : Entries(parent)) {
            if (name != live) staging = name;
        }
        run.Kill();
    }
    EXPECT_THAT(staging, ::testing::StartsWith("quindle-source-"));
    EXPECT_NE(staging, gone);
    EXPECT_EQ(Mode(parent + "/" + staging), 0700u);
    // The copies and the index made on them alike.
    const std::vector<std::string> staged = Entries(parent + "/" + staging);
    EXPECT_EQ(staged, (std::vector<std::string>{"account.d", "account.e", "account.x"}));
    for (const std::string& name : staged) EXPECT_EQ(Mode(parent + "/" + staging + "/" + name), 0600u) << name;
    EXPECT_TRUE(Entries(m_program.Path("tmp")).empty());

    // With its index back the table is read in place: the rerun makes no
    // copies, and only the removal at its start clears the killed run's.
    fs::rename(m_program.Path("account.x"), index);
    const testsupport::ProgramResult rerun = Run(Migration("rerun", "account"));
    ASSERT_EQ(rerun.exitCode, 0) << rerun.out << rerun.err;
    EXPECT_EQ(Entries(parent), std::vector<std::string>{live});
    EXPECT_EQ(Sqlite("rerun-management.db", "SELECT COUNT(*) FROM Account"), std::to_string(kAccounts) + "\n");
    const std::vector<std::string> log = m_program.LogLines();
    for (const std::string& name : {gone, staging}) {
        const std::string removed = "L Removed the source-table copies \"" + parent + "/" + name + "\"";
        EXPECT_NE(std::find_if(log.begin(), log.end(),
                               [&](const std::string& line) { return line.rfind(removed, 0) == 0; }),
                  log.end())
            << name << ::testing::PrintToString(log);
    }
}

// A run stopped by TERM or INT while it holds copies takes them with it.
TEST_F(SourceChecksProgramTest, CopiesGoWhenTermOrIntEndTheRun) {
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), 5000);
    fs::remove(m_program.Path("db") + "/account.x");
    const std::string parent = StagingParent();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        testsupport::ChildProgram run(Migration(signal == SIGTERM ? "term" : "int", "account"));
        ASSERT_TRUE(run.WaitForText("[Account] start migration!\n", kSourceRunMs)) << run.Output();
        run.Pause();
        const std::vector<std::string> held = Entries(parent);
        const size_t copies = held.size() == 1 ? Entries(parent + "/" + held[0]).size() : 0;
        const int status = run.EndBy(signal);
        ASSERT_EQ(held.size(), 1u) << ::testing::PrintToString(held);
        EXPECT_GT(copies, 0u);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_TRUE(Entries(parent).empty()) << ::testing::PrintToString(Entries(parent));
    }
}

// A memo file cut short is named as the operator has it, also when the
// table is read from a copy.
TEST_F(SourceChecksProgramTest, ACutMemoFileIsNamedInTheSourceFolder) {
    migrationtest::WriteNumberedAudit(m_program.Path("db"), 40, LongAuditDetails);
    const std::string memo = m_program.Path("db") + "/audit.e";
    fs::resize_file(memo, fs::file_size(memo) / 2);
    struct Case {
        const char* name;
        bool copied;
    };
    for (const Case& run : {Case{"in place", false}, Case{"on a copy", true}}) {
        SCOPED_TRACE(run.name);
        if (run.copied) fs::remove(m_program.Path("db") + "/audit.x");
        const testsupport::ProgramResult result = Run(Migration(run.copied ? "copy" : "place", "audit"));
        const std::string said = result.out + result.err;
        EXPECT_THAT(said, HasSubstr(memo));
        EXPECT_THAT(said, Not(HasSubstr("quindle-source-")));
    }
}

// A mistyped statistics or aggregates folder is refused before the audit
// database, the first of the run, gets a row.
TEST_F(SourceChecksProgramTest, AMistypedSourceFolderIsRefusedBeforeAnyTableIsWritten) {
    for (const char* folder : {"statdb", "aggrdb", "aggrdb-typo"}) fs::create_directories(m_program.Path(folder));
    migrationtest::CreateEmptySources(m_program.Path("db"), m_program.Path("statdb"), m_program.Path("aggrdb"));
    migrationtest::WriteNumberedAudit(m_program.Path("db"), 3, LongAuditDetails);
    struct Case {
        const char* argument;
        std::string folder;
        std::string refusal;
    };
    const Case cases[] = {
        {"-codebase-statdb-path", m_program.Path("statdbb"),
         "The source folder \"" + m_program.Path("statdbb") + "\" of -codebase-statdb-path does not exist"},
        {"-codebase-aggrdb-path", m_program.Path("aggrdb-typo"),
         "The source folder \"" + m_program.Path("aggrdb-typo") + "\" has no table"},
    };
    for (const Case& typo : cases) {
        SCOPED_TRACE(typo.argument);
        std::vector<std::string> command = Migration("typo", "");
        command.insert(command.end(), {"-codebase-statdb-path", m_program.Path("statdb"), "-codebase-aggrdb-path",
                                       m_program.Path("aggrdb")});
        for (size_t i = 0; i + 1 < command.size(); ++i) {
            if (command[i] == typo.argument) command[i + 1] = typo.folder;
        }
        const testsupport::ProgramResult result = Run(command);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_THAT(result.err, HasSubstr(typo.refusal));
        EXPECT_THAT(result.out, Not(HasSubstr("has been committed")));
        EXPECT_EQ(Sqlite("typo-audit.db", "SELECT COUNT(*) FROM Audit"), "0\n");
        EXPECT_EQ(Sqlite("typo-audit.db", "SELECT COUNT(*) FROM MigrationCommittedStep"), "0\n");
    }
}

// Records that repeat a key their table holds unique are named.
TEST_F(SourceChecksProgramTest, RecordsRepeatingAUniqueKeyAreNamed) {
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), 5);
    fs::remove(m_program.Path("db") + "/account.x");
    {
        std::unique_ptr<CodeBaseEnvironment> environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        CodeBaseTableFactory tables(m_program.Path("db"));
        std::shared_ptr<CodeBaseTable> table = tables.CreateTable(*environment, "account");
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        table->OpenTable(CodeBaseOpenMode::ReadWrite);
        table->Go(4);
        auto modify = table->Modify({});
        table->SetInt32("Id", 2);
        modify->Commit();
        table->CloseTable();
    }
    fs::remove(m_program.Path("db") + "/account.x");
    const testsupport::ProgramResult result = Run(Migration("repeat", "account"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("Source table \"account\" of \"" + m_program.Path("db") +
                                      "\" repeats a key that its structure holds unique"));
    EXPECT_THAT(result.err, HasSubstr("records 2 and 4 repeat a key of the unique tag"));
    EXPECT_THAT(result.err, HasSubstr("(ASCEND(Id)) for table " + m_program.Path("db") + "/account.d"));
    EXPECT_THAT(result.err, Not(HasSubstr("no conversion to it is known")));
}

// Partners keep the regions they name; a region the target lacks is made
// under its id, with a warning, so that checked foreign keys hold.
TEST_F(SourceChecksProgramTest, RegionsThatPartnersNameAreMadeWhenMissing) {
    WritePartnersNamingRegions({7, 9, 7, 0, 4});
    struct Backend {
        const char* name;
        std::string uri;
        std::function<std::string(const std::string&)> query;
    };
    std::vector<Backend> backends = {{"SQLite", "sqlite://" + m_program.Path("regions-management.db"),
                                      [this](const std::string& sql) { return Sqlite("regions-management.db", sql); }}};
    std::unique_ptr<dbtest::TestDatabase> server;
    if (!dbtest::MySqlTestUri().empty()) {
        server = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
        const db::DatabaseUri parts = db::DatabaseUri::Parse(server->Uri());
        backends.push_back({"MariaDB", server->Uri(), [parts](const std::string& sql) {
                                std::string rows = testsupport::ShellOutput(
                                    "MYSQL_PWD='" + parts.password + "' mariadb -N -B -h " + parts.host + " -P " +
                                    parts.port + " -u " + parts.user + " " + parts.path.substr(1) + " -e \"" + sql +
                                    "\" 2>&1");
                                std::replace(rows.begin(), rows.end(), '\t', '|');
                                return rows;
                            }});
    }
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        const auto command = [&](const std::string& table) {
            std::vector<std::string> line = Migration("regions", table);
            for (size_t i = 0; i + 1 < line.size(); ++i) {
                if (line[i] == "-management-db-uri") line[i + 1] = backend.uri;
            }
            return line;
        };
        const testsupport::ProgramResult locations = Run(command("location"));
        ASSERT_EQ(locations.exitCode, 0) << locations.out << locations.err;
        // A region the target has already keeps its name.
        backend.query("INSERT INTO Region (Id, Name) VALUES (4, 'North')");
        const testsupport::ProgramResult partners = Run(command("partner"));
        ASSERT_EQ(partners.exitCode, 0) << partners.out << partners.err;
        EXPECT_THAT(partners.out, HasSubstr("[Partner] Warning! Partner versions name regions that the target lacks "
                                            "and the source has no table of; created with their ids: 7 \"Region 7\", "
                                            "9 \"Region 9\"\n"));
        EXPECT_EQ(backend.query("SELECT Id, Name FROM Region ORDER BY Id"), "4|North\n7|Region 7\n9|Region 9\n");
        EXPECT_EQ(backend.query("SELECT PartnerId, COALESCE(RegionId, 0) FROM PartnerVersion ORDER BY PartnerId"),
                  "1|7\n2|9\n3|7\n4|0\n5|4\n");
    }
}

// Thousands of missing regions would make one screen-filling line: the
// console gets the count and the first ones, the log every one.
TEST_F(SourceChecksProgramTest, ManyMissingRegionsAreCountedOnTheConsoleAndListedInTheLog) {
    std::vector<int32_t> regions;
    for (int32_t region = 101; region <= 123; ++region) regions.push_back(region);
    WritePartnersNamingRegions(regions);
    const testsupport::ProgramResult locations = Run(Migration("many", "location"));
    ASSERT_EQ(locations.exitCode, 0) << locations.out << locations.err;
    const testsupport::ProgramResult partners = Run(Migration("many", "partner"));
    ASSERT_EQ(partners.exitCode, 0) << partners.out << partners.err;
    EXPECT_THAT(partners.out, HasSubstr("[Partner] Warning! Partner versions name 23 regions that the target lacks "
                                        "and the source has no table of; created with their ids: 101 \"Region 101\", "
                                        "102 \"Region 102\", "));
    EXPECT_THAT(partners.out, HasSubstr(", 120 \"Region 120\" and 3 more (every one is in the log)\n"));
    EXPECT_THAT(partners.out, Not(HasSubstr("Region 121")));
    const std::vector<std::string> log = m_program.LogLines();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.rfind("W [Partner] ", 0) == 0 &&
                                      line.find("101 \"Region 101\", 102 \"Region 102\", ") != std::string::npos &&
                                      line.find(", 123 \"Region 123\"") != std::string::npos;
                           }),
              log.end())
        << ::testing::PrintToString(log);
    EXPECT_EQ(Sqlite("many-management.db", "SELECT COUNT(*), MIN(Id), MAX(Id) FROM Region"), "23|101|123\n");
}

// A record whose referred row the target lacks names, beside the record,
// the table and the one reference that failed: SQLite's own text names
// neither, MariaDB's names the constraint.
TEST_F(SourceChecksProgramTest, AFailedReferenceIsNamedAloneWithItsTable) {
    {
        CodeBaseTableFactory tables(m_program.Path("db"));
        AutoDeploymentHistoryPersistencyCodeBase history(tables);
        AutoDeploymentHistoryInfo row;
        row.AccountId = 42;
        row.DeploymentKey = "key42";
        history.AddAutoDeploymentHistory(row);
    }
    // The partner's location is not migrated: of the version's four
    // references only LocationId fails.
    WritePartnersNamingRegions({0});
    struct Case {
        const char* table;
        std::vector<std::string> named;
        std::vector<std::string> notNamed;
    };
    const Case cases[] = {
        {"auto_deployment_history", {"42", "[table AutoDeploymentHistory, whose AccountId refers to Account]"}, {}},
        {"partner",
         {"partner1000", "[table PartnerVersion, whose LocationId refers to LocationInfo]"},
         {"PartnerId refers to", "ParentId refers to", "RegionId refers to"}},
    };
    std::vector<std::pair<std::string, std::string>> backends = {
        {"SQLite", "sqlite://" + m_program.Path("references-management.db")}};
    std::unique_ptr<dbtest::TestDatabase> server;
    if (!dbtest::MySqlTestUri().empty()) {
        server = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
        backends.emplace_back("MariaDB", server->Uri());
    }
    for (const auto& [backend, uri] : backends) {
        for (const Case& c : cases) {
            SCOPED_TRACE(backend + " " + c.table);
            std::vector<std::string> command = Migration("references", c.table);
            for (size_t i = 0; i + 1 < command.size(); ++i) {
                if (command[i] == "-management-db-uri") command[i + 1] = uri;
            }
            const testsupport::ProgramResult result = Run(command);
            EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
            EXPECT_THAT(result.err, HasSubstr("the record refers to a row the target does not hold"));
            for (const std::string& part : c.named) EXPECT_THAT(result.err, HasSubstr(part));
            for (const std::string& part : c.notNamed) EXPECT_THAT(result.err, Not(HasSubstr(part)));
        }
    }
}

}  // namespace

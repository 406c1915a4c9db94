/*
 * Supports end-to-end migration cases that run the real program. MigrationProgramFolder links or
 * copies the binary into a scratch folder and writes beside it the configuration files the program
 * needs. It points the program's log into a separate data folder and creates the "db" source
 * folder there. Migration then builds a command line over that folder, and LogLines reads the log
 * back without its prefixes. The free functions fill source tables in a given folder through the
 * persistency classes, with numbered rows or empty, before the program is started.
 */
#include "tests/commands/database/migration/MigrationProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"

namespace migrationtest {

namespace fs = std::filesystem;

MigrationProgramFolder::MigrationProgramFolder() {
    // QUINDLE_UNDER_TEST names another build, to show that a case fails there.
    const char* other = std::getenv("QUINDLE_UNDER_TEST");
    // Without the variable, the binary given at build time by QUINDLE_BINARY is used.
    const std::string program = other != nullptr ? other : QUINDLE_BINARY;
    std::error_code error;
    // A failed link only sets error, and a copy is made instead. Because copy_file gets no
    // error_code here, a failing copy throws out of the constructor.
    fs::create_hard_link(program, Program(), error);
    if (error) fs::copy_file(program, Program());
    // The program reads its configuration from its own folder.
    std::ofstream(m_folder.Path() / "secure_config.ini") << "[EncryptionKeys]\nUserPasswordEncryptionKey=end-to-end key\n";
    // LogsLocation points into the data folder, which is where LogLines looks for the log files.
    std::ofstream(m_folder.Path() / "config.ini") << "[Logging]\nLogsLocation=" << Path("logs") << "\n";
    // The source folder that Migration passes as -codebase-db-path.
    fs::create_directories(Path("db"));
}

// The binary's name inside the scratch folder.
std::string MigrationProgramFolder::Program() const { return (m_folder.Path() / "quindle").string(); }

// Names resolve in the data folder, not next to the program.
std::string MigrationProgramFolder::Path(const std::string& name) const { return (m_data.Path() / name).string(); }

std::vector<std::string> MigrationProgramFolder::Migration(const std::string& target) const {
    std::vector<std::string> command = {Program(), "cloud.sql.migration", "-codebase-db-path", Path("db")};
    const char* names[] = {"audit", "management", "notification", "aggregation", "stat-history"};
    for (const char* name : names) {
        command.push_back(std::string("-") + name + "-db-uri");
        command.push_back("sqlite://" + Path(target + "-" + name + ".db"));
    }
    return command;
}

// Files are gathered recursively and sorted by path, so the lines come out in a stable order. A
// missing logs folder gives no lines.
std::vector<std::string> MigrationProgramFolder::LogLines() const {
    std::vector<fs::path> files;
    if (fs::exists(Path("logs"))) {
        for (const auto& entry : fs::recursive_directory_iterator(Path("logs"))) {
            if (entry.is_regular_file() && entry.path().extension() == ".log") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const fs::path& file : files) {
        std::ifstream stream(file);
        // "[date time] [L] [thread] text"
        for (std::string line; std::getline(stream, line);) {
            // For "[d t] [W] [7] text", the first "] [" ends the date and the second ends the
            // level. The letter between them is taken, followed by the text after the next "] ",
            // giving "W text".
            const size_t level = line.find("] [");
            // When the first search fails the second is skipped, because searching from npos + 3
            // would wrap around.
            const size_t thread = level == std::string::npos ? level : line.find("] [", level + 3);
            if (thread == std::string::npos) {
                // A line without both separators is kept whole behind "? ".
                lines.push_back("? " + line);
                continue;
            }
            // Searching from thread + 3 finds the "] " that closes the thread field. Without it,
            // only the level and a space are kept.
            const size_t text = line.find("] ", thread + 3);
            lines.push_back(line.substr(level + 3, thread - level - 3) + " " +
                            (text == std::string::npos ? std::string() : line.substr(text + 2)));
        }
    }
    return lines;
}

// std::getline drops each newline and keeps a final line that has none; empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Ids run from 1 to count and also serve as creation seconds, so account 3 is created at second 3.
// Names and tokens carry the id, every account shares partner 5 and the same expiration, and
// RemovalTime is left at its default.
void WriteNumberedAccounts(const std::string& folder, int32_t count) {
    CodeBaseTableFactory tables(folder);
    AccountPersistencyCodeBase accounts(tables, false);
    for (int32_t id = 1; id <= count; ++id) {
        AccountInfoWithPlacement row;
        row.Account.Id = id;
        row.Account.Name = NameText(OptionalNonEmptyString("account" + std::to_string(id)));
        row.Account.Password = NameText(OptionalNonEmptyString("pw"));
        row.Account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(id)));
        row.Account.PartnerId = 5;
        row.Account.CreationTime = UnixTime::FromSeconds(id);
        row.Account.ExpirationTime = UnixTime::FromSeconds(2000000000);
        row.Account.RemovalTime = UnixTime();
        accounts.StoreWithId(row);
    }
    accounts.Flush();
    // The location tables too, empty: the runs that only create the targets
    // migrate them.
    LocationPersistencyCodeBase(tables).Open(nullptr);
}

// The callback chooses each record's details from its number, and timestamps run from 1001 to 1000
// + count.
void WriteNumberedAudit(const std::string& folder, int32_t count, std::string (*details)(int32_t)) {
    CodeBaseTableFactory tables(folder);
    ManagementAuditPersistencyCodeBase audit(tables);
    for (int32_t i = 1; i <= count; ++i) {
        AuditActionInfo action;
        action.Timestamp = UnixTime::FromSeconds(1000 + i);
        action.PartnerId = 3;
        action.UserId = 4;
        action.Entity = AuditActionEntity::Account;
        action.Operation = AuditActionOperation::Add;
        action.Result = AuditActionResult::Succeeded;
        action.Details = details(i);
        audit.AddAuditAction(action);
    }
}

namespace {

// A fold over the comma operator constructs each listed class on the same table factory and opens
// it with nullptr, left to right in the listed order.
template <typename... Sources>
void OpenEmpty(const CodeBaseTableFactory& tables) {
    (Sources(tables).Open(nullptr), ...);
}

}  // namespace

// Most tables go into db. The account node, storage and storage node classes take an extra true
// argument, so they are opened one by one. The statistics and aggregated statistics tables go into
// their own folders, statdb and aggrdb.
void CreateEmptySources(const std::string& db, const std::string& statdb, const std::string& aggrdb) {
    const CodeBaseTableFactory tables(db);
    OpenEmpty<ManagementAuditPersistencyCodeBase, AccountPersistencyCodeBase, CloudJobPersistencyCodeBase,
              AccountLabelPersistencyCodeBase, LocationPersistencyCodeBase,
              NotificationExpressionValuePersistencyCodeBase, ProductPersistencyCodeBase,
              NotificationTemplatePersistencyCodeBase, NotificationTransportPersistencyCodeBase,
              AutoDeploymentHistoryPersistencyCodeBase, EncryptionKeyFingerprintPersistencyCodeBase,
              MultiPurposeTokenPersistencyCodeBase, NotificationRuleStatePersistencyCodeBase,
              PartnerPersistencyCodeBase, NotificationAmazonSesEmailPersistencyCodeBase,
              AutoDeploymentPartnerSettingsPersistencyCodeBase, CustomColumnPersistencyCodeBase,
              EulaPersistencyCodeBase, PartnerOptionPersistencyCodeBase, SalesForceIntegrationPersistencyCodeBase,
              VerbPersistencyCodeBase, UserPersistencyCodeBase, CustomUserSettingsPersistencyCodeBase,
              CurrentUserSettingsPersistencyCodeBase, StorageNodeEnvironmentPersistencyCodeBase,
              AccountProfilePersistencyCodeBase, NotificationRulePersistencyCodeBase, ViewDeliveryPersistencyCodeBase,
              NotificationQueuePersistencyCodeBase>(tables);
    AccountNodePersistencyCodeBase(tables, true).Open(nullptr);
    StoragePersistencyCodeBase(tables, true).Open(nullptr);
    StorageNodePersistencyCodeBase(tables, true).Open(nullptr);
    // The factory is a temporary bound to OpenEmpty's const reference, so it lives until the call
    // returns.
    OpenEmpty<AccountStatisticsPersistencyCodeBase>(CodeBaseTableFactory(statdb));
    OpenEmpty<AggregatedStatisticsPersistencyCodeBase>(CodeBaseTableFactory(aggrdb));
}

}  // namespace migrationtest

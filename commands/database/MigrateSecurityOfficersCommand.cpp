/*
 * Marks one super user per qualifying partner with the SecurityOfficer flag in the MySQL
 * management database. Execute reads the encryption key from the secure config and opens the
 * schema and a connection. It then gathers every user whose role is the super-user role into a map
 * keyed by partner id. For each partner in that map it loads the latest partner version, filters
 * it with IsSecurityOfficerPartner, picks a user with ChooseSecurityOfficer and writes only the
 * changed flags. All writes share one transaction committed at the end, so a failing lookup or
 * update is logged and rethrown with Commit never reached.
 */
#include "commands/database/MigrateSecurityOfficersCommand.h"

#include <map>
#include <vector>

#include "commands/database/ConsoleLogRecord.h"
#include "core/config/ConfigFile.h"
#include "core/logging/StoredSecrets.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/Transaction.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/sql/PartnerPersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"

namespace cloud {

namespace {

const char kSecurityOfficersTopic[] = "SecurityOfficers";
// Only users whose RoleId is present and equals exactly this id become candidates.
constexpr int32_t kSuperUserRoleId = 1;

// Each call builds and finishes one console record, so every message is its own line under the
// topic.
void WriteSecurityOfficersLine(const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kSecurityOfficersTopic).AppendText(text)));
}

// Like the line writer, but each record first carries the time elapsed since start, so progress
// lines show how long each phase took.
void WriteSecurityOfficersProgress(ConsoleTimePoint start, const std::string& text) {
    FinishConsoleLogRecord(
        std::move(StartConsoleLogRecord(kSecurityOfficersTopic).AppendElapsed(start).AppendText(text)));
}

}  // namespace

// Either test suffices: a partner registered through the integration interface qualifies whatever
// its level. An absent level or origin just fails its own test instead of being read.
bool IsSecurityOfficerPartner(const PartnerInfo& partner) {
    const bool byLevel = partner.Level.IsPresent() &&
                         (partner.Level.Value() == PartnerLevel::Reseller ||
                          partner.Level.Value() == PartnerLevel::EndCustomer);
    const bool byOrigin = partner.RegistrationOrigin.IsPresent() &&
                          partner.RegistrationOrigin.Value() == PartnerRegistrationOrigin::IntegrationApi;
    return byLevel || byOrigin;
}

// Scans once and returns a pointer into the caller's vector, so the result is valid only while
// that vector lives unchanged. Example: first-login times 0, 500, 300, 300 give the third user,
// because 0 is skipped and the fourth only ties under the strict less-than.
const UserInfo* ChooseSecurityOfficer(const std::vector<UserInfo>& superUsers) {
    const UserInfo* chosen = nullptr;
    for (const UserInfo& user : superUsers) {
        if (!user.FirstLoginTime.IsPresent() || user.FirstLoginTime.Value().Seconds() == 0) continue;
        if (chosen == nullptr || user.FirstLoginTime.Value().Seconds() < chosen->FirstLoginTime.Value().Seconds()) {
            chosen = &user;
        }
    }
    return chosen;
}

MigrateSecurityOfficersCommand::MigrateSecurityOfficersCommand() {
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &MigrateSecurityOfficersCommandArguments::serverUri)
        .ValueName("<STRING>")
        .Description("MySQL server URI");
}

std::string MigrateSecurityOfficersCommand::Description(bool) const {
    return "Set SecurityOfficer flag for appropriate users";
}

void MigrateSecurityOfficersCommand::Execute(bool, const MigrateSecurityOfficersCommandArguments& record) {
    WriteSecurityOfficersLine("Migration started.");
    Settings keys;
    ConfigFile::ReadSecureSection("EncryptionKeys", keys);
    // The key text is handed to UserPersistencySql below, so it is read before any database work.
    const std::string keyText = GetUserPasswordEncryptionKey(keys);

    const ConsoleTimePoint start = UniversalTimeNow();
    // Lives until Execute returns, spanning every database call below.
    db::MySqlInitializer mySql;
    const db::MySqlConnectionParameters parameters = db::MySqlConnectionParameters::FromUri(record.serverUri);
    WriteSecurityOfficersLine("MySQL server: " + parameters.host);
    WriteSecurityOfficersLine("MySQL user: " + parameters.user);
    WriteSecurityOfficersLine("MySQL database: " + parameters.database);

    // Runs with the management schema before the connection used by both persistency objects is
    // created.
    OpenMySqlDatabaseWithSchema(parameters, DeclareManagementDatabaseSchema());
    std::unique_ptr<db::Connection> connection = db::MySqlConnectionFactory().CreateConnection(parameters);
    connection->Connect();
    UserPersistencySql users(*connection, keyText);
    PartnerPersistencySql partners(*connection);

    WriteSecurityOfficersProgress(start, "Selecting partners super users...");
    // std::map keeps partners in ascending id order, so they are processed and counted in that
    // order.
    std::map<int32_t, std::vector<UserInfo>> superUsers;
    {
        // The inner scope ends the user enumeration before the transaction below is opened.
        auto rows = users.EnumerateAllUsers();
        UserInfo user;
        while (rows->Next(user)) {
            if (user.RoleId.IsPresent() && user.RoleId.Value() == kSuperUserRoleId) {
                // Candidates keep enumeration order, which ChooseSecurityOfficer uses to break
                // ties.
                superUsers[user.PartnerId.Value()].push_back(user);
            }
        }
    }

    WriteSecurityOfficersProgress(start, "Processing users...");
    // One transaction covers every flag update, so the progress counts printed before Commit are
    // of updates not yet committed.
    db::Transaction transaction(*connection, "");
    int32_t officers = 0;
    for (const auto& [partnerId, candidates] : superUsers) {
        PartnerInfo partner;
        try {
            OptionalValue<UnixTime> activeSince;
            // A failure here is logged with the partner id and rethrown, ending the whole run
            // rather than skipping the partner.
            partner = partners.GetLatestPartnerVersion(partnerId, activeSince);
        } catch (const std::exception& failure) {
            FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(kSecurityOfficersTopic, 2)
                                                 .AppendText("GetLatestPartnerInfoWithHistory threw an exception. "
                                                             "PartnerId: ")
                                                 .AppendInt(partnerId)
                                                 .AppendText(", Error: ")
                                                 .AppendText(failure.what())));
            throw;
        }
        // Partners that do not qualify, or that have no super user with a usable first login, are
        // passed over without a log line.
        if (!IsSecurityOfficerPartner(partner)) continue;
        const UserInfo* chosen = ChooseSecurityOfficer(candidates);
        if (chosen == nullptr) continue;

        // Only Id and Flags are set, so the update carries just the flag change. Existing flags
        // are kept and SecurityOfficer is added to them; an absent flag set starts empty.
        UserInfo changes;
        changes.Id = chosen->Id;
        UserFlagSet flags = chosen->Flags.IsPresent() ? chosen->Flags.Value() : UserFlagSet();
        flags.Set(UserFlags::SecurityOfficer);
        changes.Flags = flags;
        try {
            users.ModifyUser(changes);
        } catch (const std::exception& failure) {
            FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(kSecurityOfficersTopic, 2)
                                                 .AppendText("ModifyUser threw an exception. UserId: ")
                                                 .AppendInt(chosen->Id)
                                                 .AppendText(", Error: ")
                                                 .AppendText(failure.what())));
            throw;
        }
        ++officers;
        // Empty when the name is absent or unspecified, which also counts as lacking the prefix
        // tested below.
        const std::string name =
            chosen->Name.IsPresent() && chosen->Name.Value().IsSpecified() ? GetText(chosen->Name) : std::string();
        // For partners from the integration interface, a chosen user whose name does not start
        // with the checked prefix is reported in a separate record but keeps the flag.
        if (partner.RegistrationOrigin.IsPresent() &&
            partner.RegistrationOrigin.Value() == PartnerRegistrationOrigin::IntegrationApi &&
            name.rfind("RmmUser", 0) != 0) {
            FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(kSecurityOfficersTopic, 1)
                                                 .AppendText("Darvex user without prefix 'RmmUser' became a "
                                                             "Security Officer!")
                                                 .AppendText(" UserId: ")
                                                 .AppendInt(chosen->Id)
                                                 .AppendText(", UserName: ")
                                                 .AppendText(name)
                                                 .AppendText(", PartnerId: ")
                                                 .AppendInt(chosen->PartnerId)));
        }
        // Progress is printed at every 1000th update, e.g. at 1000 and 2000. The final total
        // follows the commit.
        if (officers % 1000 == 0) {
            WriteSecurityOfficersProgress(start, std::to_string(officers) + " users became a Security Officer.");
        }
    }
    WriteSecurityOfficersProgress(start, "Committing transaction...");
    transaction.Commit();
    WriteSecurityOfficersProgress(start, "Migration complete. " + std::to_string(officers) +
                                             " users became a Security Officer.");
}

}  // namespace cloud

#include "commands/database/MigrateContactPersonsCommand.h"

#include <filesystem>
#include <regex>
#include <vector>

#include "base/Exception.h"
#include "codebase/SourceTables.h"
#include "commands/database/ConsoleLogRecord.h"
#include "commands/database/DatabaseConstants.h"
#include "core/config/ConfigFile.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/RandomSources.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/Transaction.h"
#include "persistency/codebase/ContactPersonPersistencyCodeBase.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/sql/PartnerPersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"

namespace cloud {

namespace {

const char kContactPersonsTopic[] = "MigrateContactPersonsCommand";
constexpr int32_t kContactUserRoleId = 6;
constexpr size_t kContactPasswordLength = 50;
constexpr size_t kContactMaxAddressLength = 50;

void WriteContactPersonsLine(const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kContactPersonsTopic).AppendText(text)));
}

bool IsLackingText(const OptionalValue<std::string>& text) {
    return !text.IsPresent() || text.Value().empty();
}

const std::string& TextOrEmpty(const OptionalValue<std::string>& text) { return text.Value(); }

// Adds the contact's kinds and, for the billing contact, "Billing" to the
// user's flags; true when the flags were touched.
bool AddContactFlags(UserInfo& user, const ContactPersonInfo& contact, bool isBillingContact) {
    if (!contact.Types.IsPresent() && !isBillingContact) return false;
    UserFlagSet flags = user.Flags.IsPresent() ? user.Flags.Value() : UserFlagSet();
    if (contact.Types.IsPresent()) {
        const ContactPersonTypeSet& types = contact.Types.Value();
        const std::pair<ContactPersonTypes::Enum, UserFlags::Enum> pairs[] = {
            {ContactPersonTypes::AuthorizedSigner, UserFlags::AuthorizedSigner},
            {ContactPersonTypes::Administrative, UserFlags::Administrative},
            {ContactPersonTypes::Technical, UserFlags::Technical},
            {ContactPersonTypes::Sales, UserFlags::Sales},
        };
        for (const auto& [type, flag] : pairs) {
            if (types.Test(type)) flags.Set(flag);
        }
    }
    if (isBillingContact) flags.Set(UserFlags::Billing);
    user.Flags = flags;
    return true;
}

void MergeContactAddress(UserPersistencySql& users, const PartnerInfo& partner, const ContactPersonInfo& contact,
                         const std::string& address, bool multiAddress) {
    if (!IsValidContactAddress(address)) {
        FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kContactPersonsTopic)
                                             .AppendText("Skip contact person with id #")
                                             .AppendInt(contact.Id)
                                             .AppendText(": invalid e-mail /'")
                                             .AppendText(address)
                                             .AppendText("/'")));
        return;
    }
    const int32_t partnerId = partner.Id.Value();
    // Only a set billing id can name a contact: two unset ids would make
    // every contact without an id the billing contact.
    const OptionalValue<int32_t>& billingId = partner.Company.BillingContactPersonId;
    const bool isBillingContact =
        billingId.IsPresent() && contact.Id.IsPresent() && billingId.Value() == contact.Id.Value();

    UserInfo existing;
    bool found = false;
    auto partnerUsers = users.EnumerateUsers(partnerId);
    while (!found && partnerUsers->Next(existing)) {
        found = existing.Name.IsPresent() && existing.Name.Value().IsSpecified() && GetText(existing.Name) == address;
    }
    partnerUsers.reset();

    if (found) {
        UserInfo changes;
        changes.Id = existing.Id;
        bool changed = false;
        if (IsLackingText(existing.FirstName) && !TextOrEmpty(contact.FirstName).empty() && !multiAddress) {
            changes.FirstName = contact.FirstName;
            changed = true;
        }
        if (IsLackingText(existing.FullName) && !TextOrEmpty(contact.LastName).empty() && !multiAddress) {
            changes.FullName = contact.LastName;
            changed = true;
        }
        if (IsLackingText(existing.PhoneNumber) && !TextOrEmpty(contact.PhoneNumber).empty()) {
            changes.PhoneNumber = contact.PhoneNumber;
            changed = true;
        }
        if (AddContactFlags(existing, contact, isBillingContact)) {
            changes.Flags = existing.Flags;
            changed = true;
        }
        if (changed || isBillingContact) users.ModifyUser(changes);
        return;
    }

    UserInfo user;
    user.PartnerId = partnerId;
    user.Name = OptionalNonEmptyString(address);
    user.EmailAddress = address;
    user.RoleId = kContactUserRoleId;
    if (contact.PhoneNumber.IsPresent()) user.PhoneNumber = contact.PhoneNumber;
    if (!multiAddress) {
        if (contact.FirstName.IsPresent()) user.FirstName = contact.FirstName;
        if (contact.LastName.IsPresent()) user.FullName = contact.LastName;
    }
    user.Password = OptionalNonEmptyString(GenerateRandomAlphanumeric(kContactPasswordLength));
    AddContactFlags(user, contact, isBillingContact);
    users.AddUser(user);
}

void MigrateContactPerson(UserPersistencySql& users, const PartnerInfo& partner, const ContactPersonInfo& contact) {
    const std::vector<std::string> addresses = SplitContactAddresses(TextOrEmpty(contact.EmailAddress));
    for (const std::string& address : addresses) {
        MergeContactAddress(users, partner, contact, address, addresses.size() > 1);
    }
}

}  // namespace

std::vector<std::string> SplitContactAddresses(const std::string& field) {
    const char* const blanks = " \t\r\n";
    const size_t first = field.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    const std::string text = field.substr(first, field.find_last_not_of(blanks) - first + 1);
    std::vector<std::string> pieces;
    const char* const separators = " ,;";
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of(separators, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = text.find_first_not_of(separators, end);
        if (start == std::string::npos) {
            pieces.emplace_back();
            break;
        }
    }
    return pieces;
}

bool IsValidContactAddress(const std::string& address) {
    static const std::regex pattern(
        R"((((^|;|,?)([a-zA-Z_0-9\.+-]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([\w-]+\.)+))([a-zA-Z]+))+(\]?)$)|(^$))",
        std::regex::ECMAScript);
    return !address.empty() && address.size() <= kContactMaxAddressLength && std::regex_match(address, pattern);
}

MigrateContactPersonsCommand::MigrateContactPersonsCommand() {
    CommandLine::AddStringArgument(m_arguments, "path",
                                   &MigrateContactPersonsCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Path to directory where table files are located");
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &MigrateContactPersonsCommandArguments::serverUri)
        .ValueName("<PATH>")
        .Description("MySQL server URI");
}

std::string MigrateContactPersonsCommand::Description(bool) const {
    return "Move contact persons data from contact persons table to users table";
}

void MigrateContactPersonsCommand::Execute(bool, const MigrateContactPersonsCommandArguments& record) {
    std::error_code error;
    if (record.path.empty() || !std::filesystem::is_directory(record.path, error)) {
        throw SpecificException<105>("Path '" + record.path + "' does not exist");
    }
    WriteContactPersonsLine("Starting contact persons migration...");
    Settings keys;
    ConfigFile::ReadSecureSection("EncryptionKeys", keys);
    const std::string keyText = GetUserPasswordEncryptionKey(keys);

    const std::string dataFile = ContactPersonTableName + ".d";
    if (!std::filesystem::exists(std::filesystem::path(record.path) / dataFile, error)) {
        WriteContactPersonsLine("Contact persons migration skipped: " + dataFile + " does not exists");
        return;
    }

    db::MySqlInitializer mySql;
    const db::MySqlConnectionParameters parameters = db::MySqlConnectionParameters::FromUri(record.serverUri);
    WriteContactPersonsLine("MySQL server: " + parameters.host);
    WriteContactPersonsLine("MySQL user: " + parameters.user);
    WriteContactPersonsLine("MySQL password: ********");
    WriteContactPersonsLine("MySQL database: " + parameters.database);

    OpenMySqlDatabaseWithSchema(parameters, DeclareManagementDatabaseSchema());
    std::unique_ptr<db::Connection> connection = db::MySqlConnectionFactory().CreateConnection(parameters);
    connection->Connect();

    CodeBaseSourceTableFactory tables(record.path);
    ContactPersonPersistencyCodeBase contacts(tables);
    // Converts a table of the older layout (on a copy: the folder is only
    // read) before anything is written.
    contacts.Open(nullptr);
    PartnerPersistencySql partners(*connection);
    UserPersistencySql users(*connection, keyText);

    // The partners are read whole first: the same connection writes users.
    std::vector<PartnerInfo> allPartners;
    {
        auto partnerRows = partners.EnumerateAllPartners();
        db::Transaction transaction(*connection, "");
        PartnerInfo partner;
        while (partnerRows->Next(partner)) allPartners.push_back(partner);
        partnerRows.reset();
        for (const PartnerInfo& each : allPartners) {
            auto people = contacts.EnumeratePartnerContactPersons(each.Id.Value());
            ContactPersonInfo contact;
            while (people->Next(contact)) MigrateContactPerson(users, each, contact);
        }
        WriteContactPersonsLine("Transaction is being committed...");
        transaction.Commit();
    }
    WriteContactPersonsLine("Transaction has been committed");
    WriteContactPersonsLine("Finished contact persons migration");
}

}  // namespace cloud

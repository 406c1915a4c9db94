/*
 * Reads the user password key from the "EncryptionKeys" secure section, parses the server URI and
 * accepts only the mysql scheme, then logs the connection parameters with the password hidden. It
 * opens the management database with its schema, connects, and builds the account, account node
 * and reserved storage persistencies up front; the user and storage node persistencies are built
 * only in their own branches. The table name is checked only after the connection is open, and it
 * picks one of four rollback routines that write into codebaseDbPath.
 */
#include "commands/database/SqlRollback.h"

#include <memory>

#include "base/Exception.h"
#include "commands/database/migration/MigrationReporters.h"
#include "commands/database/migration/SqlTableRollback.h"
#include "core/config/ConfigFile.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/TextUtilities.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"
#include "persistency/sql/StorageNodePersistencyEncodingDecorator.h"
#include "persistency/sql/StorageNodePersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"

namespace cloud {

namespace {

// Level given to every LogAndPrintLine call of the rollback.
constexpr int32_t kRollbackCommandLineLevel = 3;

}  // namespace

SqlRollback::SqlRollback() {
    // No default in SqlRollbackArguments, so an omitted option passes an empty path to the
    // rollback routine.
    CommandLine::AddStringArgument(m_arguments, "codebase-db-path",
                                   &SqlRollbackArguments::codebaseDbPath)
        .ValueName("<STRING>")
        .Description("Path to directory where codebase DB files will be located.");
    // Matched after ToUpperByLocale, so any letter case works; Execute also accepts "account"
    // besides the three names listed here.
    CommandLine::AddStringArgument(m_arguments, "only-one-table",
                                   &SqlRollbackArguments::onlyOneTable)
        .ValueName("<STRING>")
        .Description(
            "Rollback only indicated table, available values are: account_node, user, "
            "storage_node. Only one table can be rolled back at a time.");
    CommandLine::AddStringArgument(m_arguments, "server-uri", &SqlRollbackArguments::serverUri)
        .ValueName("<STRING>")
        .Description("SQL server URI.");
}

std::string SqlRollback::Description(bool) const {
    return "SQL to codebase rollback. Only MySQL backend is supported.";
}

void SqlRollback::Execute(bool, const SqlRollbackArguments& record) {
    Settings keys;
    // The same key is given to UserPersistencySql and to RollbackUsers in the user branch.
    ConfigFile::ReadSecureSection("EncryptionKeys", keys);
    const std::string userPasswordKey = GetUserPasswordEncryptionKey(keys);

    const db::DatabaseUri uri = db::DatabaseUri::Parse(record.serverUri);
    // Another scheme would be read as a MySQL address all the same and
    // send its credentials to whatever answers there.
    if (uri.scheme != "mysql") {
        // MaskUriPassword keeps the password of the given URI out of the error text.
        throw SpecificException<105>("The rollback reads only MySQL databases; the server URI \"" +
                                     db::MaskUriPassword(record.serverUri) + "\" does not start with mysql://");
    }
    const db::MySqlConnectionParameters parameters = db::MySqlConnectionParameters::FromUri(uri);
    LogAndPrintLine("MySQL server: " + parameters.host, kRollbackCommandLineLevel);
    LogAndPrintLine("MySQL user: " + parameters.user, kRollbackCommandLineLevel);
    // The password is never printed, only a fixed mask.
    LogAndPrintLine("MySQL password: ********", kRollbackCommandLineLevel);
    LogAndPrintLine("MySQL database: " + parameters.database, kRollbackCommandLineLevel);

    // Declared before the connection and persistencies, so it is destroyed after all of them when
    // Execute returns.
    db::MySqlInitializer mySql;
    OpenMySqlDatabaseWithSchema(parameters, DeclareManagementDatabaseSchema());
    std::unique_ptr<db::Connection> connection = db::MySqlConnectionFactory(true).CreateConnection(parameters);
    connection->Connect();
    AccountPersistencySql accounts(*connection, std::make_unique<persistency::SystemClock>());
    AccountNodePersistencySql accountNodes(*connection);
    ReservedStoragePersistencySql reservedStorage(*connection);

    if (record.onlyOneTable.empty()) {
        throw SpecificException<105>("Can't rollback all tables. Please choose which table to rollback");
    }
    // "account_node" and "Account_Node" both become "ACCOUNT_NODE" here.
    const std::string key = ToUpperByLocale(record.onlyOneTable);
    if (key == "ACCOUNT") {
        RollbackAccounts(accounts, record.codebaseDbPath);
    } else if (key == "ACCOUNT_NODE") {
        // Account node rollback also takes the reserved storage persistency built above.
        RollbackAccountNodes(accountNodes, reservedStorage, record.codebaseDbPath);
    } else if (key == "USER") {
        UserPersistencySql users(*connection, userPasswordKey);
        RollbackUsers(users, userPasswordKey, record.codebaseDbPath);
    } else if (key == "STORAGE_NODE") {
        // The SQL storage node persistency is handed by unique_ptr to the encoding decorator, and
        // the rollback reads through the decorator.
        StorageNodePersistencyEncodingDecorator nodes(std::make_unique<StorageNodePersistencySql>(*connection));
        RollbackStorageNodes(nodes, record.codebaseDbPath);
    } else {
        // The message shows the name as the user typed it, not its upper-case form.
        throw SpecificException<105>("Unknown table to process: " + record.onlyOneTable);
    }
}

}  // namespace cloud

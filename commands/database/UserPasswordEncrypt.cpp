/*
 * Walks every user row of a MySQL management database inside one transaction and re-stores each
 * plain password through SetUserPassword of a persistency built with the configured key. Each row
 * is judged by ClassifyStoredPassword, which compares salted hashes against the stored digest, and
 * rows already enciphered are only counted. Progress lines carry the time elapsed since one start
 * point. Any failure or unrecognised row logs the id of the last row read and rethrows, so Commit
 * is reached only when every row was Plain or Enciphered.
 */
#include "commands/database/UserPasswordEncrypt.h"

#include <exception>

#include "base/Exception.h"
#include "commands/database/ConsoleLogRecord.h"
#include "core/config/ConfigFile.h"
#include "core/logging/StoredSecrets.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/Transaction.h"
#include "persistency/sql/UserPersistencySql.h"

namespace cloud {

namespace {

// Topic of every console record this command writes.
const char kPasswordEncryptTopic[] = "UserPasswordEncrypt";

// One record holding just the text.
void WritePasswordEncryptLine(const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kPasswordEncryptTopic).AppendText(text)));
}

// One record with the time elapsed since start in front of the text.
void WritePasswordEncryptProgress(ConsoleTimePoint start, const std::string& text) {
    FinishConsoleLogRecord(
        std::move(StartConsoleLogRecord(kPasswordEncryptTopic).AppendElapsed(start).AppendText(text)));
}

}  // namespace

UserPasswordEncrypt::UserPasswordEncrypt() {
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &UserPasswordEncryptArguments::serverUri)
        .ValueName("<STRING>")
        .Description("SQL server URI.");
}

std::string UserPasswordEncrypt::Description(bool) const {
    return "Encrypt plain user passwords in mysql.";
}

// An empty digest gives Unknown before anything is hashed. The plain form is tried first: if the
// digest was made from "abc" and the row holds "abc", the result is Plain; if the row holds "abc"
// enciphered under keyText, the first hash misses and the hash of the decrypted text matches,
// giving Enciphered. Anything that matches neither, including text that fails to decrypt, is
// Unknown.
StoredPasswordForm ClassifyStoredPassword(const StoredPasswordInfo& row, const std::string& keyText) {
    // A user without a password fails as an empty text does anywhere else.
    const std::string stored = OptionalNonEmptyString(row.Password).Get();
    const std::string& digest = row.PasswordHash;
    if (digest.empty()) return StoredPasswordForm::Unknown;
    if (ComputeSaltedHash(stored) == digest) return StoredPasswordForm::Plain;
    try {
        // Only std::exception is caught; a decryption or hashing failure then falls through to
        // Unknown.
        if (ComputeSaltedHash(DecryptSecret(stored, keyText)) == digest) return StoredPasswordForm::Enciphered;
    } catch (const std::exception&) {
        // Not an enciphered form at all.
    }
    return StoredPasswordForm::Unknown;
}

void UserPasswordEncrypt::Execute(bool, const UserPasswordEncryptArguments& record) {
    WritePasswordEncryptLine("User passwords encryption started.");
    Settings keys;
    ConfigFile::ReadSecureSection("EncryptionKeys", keys);
    const std::string keyText = GetUserPasswordEncryptionKey(keys);

    // The password is read from the URI but never written to the console.
    const db::MySqlConnectionParameters parameters = db::MySqlConnectionParameters::FromUri(record.serverUri);
    WritePasswordEncryptLine("MySQL server: " + parameters.host);
    WritePasswordEncryptLine("MySQL user: " + parameters.user);
    WritePasswordEncryptLine("MySQL database: " + parameters.database);

    db::MySqlInitializer mySql;
    std::unique_ptr<db::Connection> connection = db::MySqlConnectionFactory().CreateConnection(parameters);
    connection->Connect();
    UserPersistencySql users(*connection, keyText);
    // All progress lines measure elapsed time from this point, after the connection is open.
    const ConsoleTimePoint start = UniversalTimeNow();

    WritePasswordEncryptProgress(start, "Selecting users started.");
    // Every SetUserPassword of the run belongs to this one transaction, committed only at the end
    // of Execute.
    db::Transaction transaction(*connection, "");
    int32_t encrypted = 0;
    int32_t alreadyEncrypted = 0;
    // Holds the id of the last row read so the catch can name it; a failure before the first row
    // reports 0.
    int32_t userId = 0;
    try {
        auto rows = users.EnumerateStoredPasswords();
        WritePasswordEncryptProgress(start, "Encryption of users started.");
        StoredPasswordInfo row;
        while (rows->Next(row)) {
            userId = row.Id;
            // A second run must not encipher an enciphered password again:
            // the digest tells which form is stored.
            switch (ClassifyStoredPassword(row, keyText)) {
                case StoredPasswordForm::Plain:
                    users.SetUserPassword(userId, row.Password);
                    ++encrypted;
                    // One progress line per 10000 rewritten passwords, that is at 10000, 20000 and
                    // so on.
                    if (encrypted % 10000 == 0) {
                        WritePasswordEncryptProgress(start,
                                                     std::to_string(encrypted) + " User passwords was encrypted.");
                    }
                    break;
                case StoredPasswordForm::Enciphered:
                    ++alreadyEncrypted;
                    break;
                case StoredPasswordForm::Unknown:
                    // One unrecognised row stops the whole run with code 105, before Commit.
                    throw Exception("The stored password matches neither its digest nor its enciphered "
                                    "form under the key",
                                    105);
            }
        }
    } catch (const std::exception& failure) {
        FinishConsoleLogRecord(std::move(StartConsoleLogRecord(kPasswordEncryptTopic)
                                             .AppendText("Error for user with id = ")
                                             .AppendInt(userId)
                                             .AppendText(". Error reason: ")
                                             .AppendText(failure.what())));
        // The original exception leaves Execute unchanged after being logged.
        throw;
    }
    // Printed only when at least one row was already enciphered.
    if (alreadyEncrypted > 0) {
        WritePasswordEncryptProgress(start, std::to_string(alreadyEncrypted) +
                                                " User passwords were encrypted already and were left as they are.");
    }
    WritePasswordEncryptProgress(start, "Encryption of users finished.");
    // Reached only after every row was handled without a throw.
    transaction.Commit();
}

}  // namespace cloud

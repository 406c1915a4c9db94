/*
 * Brings the Account, AccountNode, StorageNode and User tables back from SQL into the CodeBase
 * folder. Each public function gives RunRollback two lambdas. The first opens a CodeBase
 * persistency on a scratch folder that already holds the old table's files and stores every SQL
 * row into it. The second returns the id of the last row read, for the error line. RunRollback
 * prepares the scratch folder, runs the copy, logs progress and timing, and swaps the finished
 * files in. The row variable belongs to the public function and both lambdas capture it by
 * reference, so the id lambda sees the row the copy stopped at.
 */
#include "commands/database/migration/SqlTableRollback.h"

#include <filesystem>
#include <functional>
#include <map>

#include "base/Exception.h"
#include "base/Fraction.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/TableConversion.h"
#include "codebase/TableFileSwap.h"
#include "commands/database/ConsoleLogRecord.h"
#include "commands/database/migration/MigrationReporters.h"
#include "core/util/NumberTexts.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountNodeTable.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountTable.h"
#include "core/logging/StoredSecrets.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeTable.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"
#include "persistency/interfaces/IStorageNodePersistency.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"

namespace {

namespace fs = std::filesystem;

// Every rollback line is logged and printed through LogAndPrintLine at this one level.
constexpr int32_t kRollbackLineLevel = 3;
// A progress line is written each time the count reaches a multiple of this step, so at 10000,
// 20000 and so on. RunRollback also writes one line with the final count after the copy.
constexpr uint64_t kRollbackProgressStep = 10000;

void WriteRollbackLine(const std::string& text) { LogAndPrintLine(text, kRollbackLineLevel); }

std::string RollbackSeconds(ConsoleTimePoint start) {
    // Elapsed time comes from the difference in microseconds divided by 1,000,000, so 2,500,000
    // microseconds gives 2.5 before formatting.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(UniversalTimeNow() - start).count();
    return DoubleToString(static_cast<double>(micros) / 1000000.0, 4, false, ',');
}

void ReportRollbackProgress(const std::string& name, uint64_t count, ConsoleTimePoint start) {
    WriteRollbackLine("[" + name + "] " + std::to_string(count) + " records were processed in " +
                      RollbackSeconds(start) + "s");
}

// Where the new table is built: a folder of its own beside the tables, so
// the table persistency writes its usual file names there.
fs::path ScratchFolder(const std::string& codebaseFolder, const std::string& table) {
    return fs::path(codebaseFolder) / (".rollback_" + table);
}

// Moves the finished files next to the table under the conversion copy's
// name and swaps them in. Until the journal is written, the next open of
// the table removes such a copy; after it, the open finishes the swap.
void SwapInRolledBackTable(const std::string& codebaseFolder, const std::string& table) {
    const fs::path scratch = ScratchFolder(codebaseFolder, table);
    const std::string copy = ConversionCopyName(table);
    // The table's three component files are handled by suffix. The placed file is always removed
    // first, so if the scratch folder lacks a component, no stale copy of it takes part in the
    // swap.
    for (char suffix : {'d', 'e', 'x'}) {
        const fs::path built = tablefiles::ComponentPath(scratch.string(), table, suffix);
        const fs::path placed = tablefiles::ComponentPath(codebaseFolder, copy, suffix);
        // The error code lets a missing placed file pass without throwing.
        std::error_code ignored;
        fs::remove(placed, ignored);
        if (fs::exists(built)) fs::rename(built, placed);
    }
    tablefiles::ReplaceTableFiles(codebaseFolder, table, copy);
    // The scratch folder is deleted only after the swap, because until then it holds the only
    // built files.
    fs::remove_all(scratch);
}

// The new table starts as the old one's files, byte for byte: its deleted
// records, its stored passwords and its record order stay as they were, and
// the rolled-back rows are appended behind them. A swap that a crash cut
// short is finished first, so the copy is of one whole table.
void CopyOldTableFiles(const std::string& codebaseFolder, const std::string& table, const fs::path& scratch) {
    tablefiles::RecoverTableFiles(codebaseFolder, table, ConversionCopyName(table));
    for (char suffix : {'d', 'e', 'x'}) {
        const fs::path old = tablefiles::ComponentPath(codebaseFolder, table, suffix);
        // A component the old table lacks is skipped, so the new table starts without it too.
        if (fs::exists(old)) {
            fs::copy_file(old, tablefiles::ComponentPath(scratch.string(), table, suffix),
                          fs::copy_options::overwrite_existing);
        }
    }
}

// The common run: lines, count, the error line naming the last row's id.
// `copy` writes every row into the new table and returns the count;
// `lastId` names the row read last.
void RunRollback(const std::string& name, const std::string& errorText, const std::string& codebaseFolder,
                 const std::string& table, const std::function<uint64_t(const std::string&, uint64_t&)>& copy,
                 const std::function<int32_t()>& lastId) {
    // The count is declared outside the try and updated through the reference as each row is
    // stored. The catch can therefore name how many records were stored before a failure inside
    // the copy.
    uint64_t count = 0;
    try {
        WriteRollbackLine("[" + name + "] preparing for rollback...");
        const ConsoleTimePoint start = UniversalTimeNow();
        const fs::path scratch = ScratchFolder(codebaseFolder, table);
        // This clears whatever an earlier failed or killed run left in the scratch folder before
        // the old files are copied in.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        CopyOldTableFiles(codebaseFolder, table, scratch);
        // The returned count is not used here, because the same value already sits in `count`.
        copy(scratch.string(), count);
        ReportRollbackProgress(name, count, start);
        SwapInRolledBackTable(codebaseFolder, table);
        WriteRollbackLine("[" + name + "] rollback is finished! Records processed " + std::to_string(count) +
                          ", time elapsed " + RollbackSeconds(start) + "s");
    } catch (const std::exception&) {
        // The cleanup uses an error code so that a failing removal cannot replace the exception
        // being handled. The rethrow then passes the original error to the caller.
        std::error_code ignored;
        fs::remove_all(ScratchFolder(codebaseFolder, table), ignored);
        WriteRollbackLine("[" + name + "] Rollback error for record number " + std::to_string(count) + ": " +
                          errorText + std::to_string(lastId()));
        throw;
    }
}

std::map<int32_t, std::string> ReadPasswordDigests(UserPersistencySql& source) {
    // This maps each user id to its stored digest, read once into memory. If an id repeats, the
    // digest read last wins.
    std::map<int32_t, std::string> digests;
    auto rows = source.EnumerateStoredPasswords();
    StoredPasswordInfo row;
    while (rows->Next(row)) digests[row.Id] = row.PasswordHash;
    return digests;
}

// A key other than the one the passwords were stored under deciphers them
// into garbage without any error: the digest stored beside each password
// tells, before a wrong password reaches the table.
void CheckPasswordDigest(const std::map<int32_t, std::string>& digests, int32_t userId, const std::string& password) {
    const auto digest = digests.find(userId);
    // A user with no digest, or an empty one, is let through unchecked.
    if (digest == digests.end() || digest->second.empty()) return;
    // The deciphered text is hashed and compared. A mismatch stops the whole User rollback with
    // code 101 before the swap, so the old table stays in place.
    if (ComputeSaltedHash(password) != digest->second) {
        throw Exception("The password of user " + std::to_string(userId) +
                            " does not match its digest: \"UserPasswordEncryptionKey\" is not the key it was "
                            "stored under",
                        101);
    }
}

}  // namespace

void RollbackAccounts(AccountPersistencySql& source, const std::string& codebaseFolder) {
    // The row is declared outside the lambdas so that the id lambda can still read it after the
    // copy throws.
    AccountInfoWithPlacement row;
    RunRollback(
        "Account", "Account.Id is ", codebaseFolder, kAccountTableName,
        [&source, &row](const std::string& scratch, uint64_t& count) {
            const ConsoleTimePoint start = UniversalTimeNow();
            // Removed accounts are enumerated too. StoreWithId keeps each SQL id in the CodeBase
            // table.
            auto rows = source.EnumerateAllAccountsIncludingRemoved();
            WriteRollbackLine("[Account] start rollback!");
            CodeBaseTableFactory tables(scratch);
            AccountPersistencyCodeBase target(tables, false);
            while (rows->Next(row)) {
                ++count;
                if (count % kRollbackProgressStep == 0) ReportRollbackProgress("Account", count, start);
                target.StoreWithId(row);
            }
            // Flushing before the lambda returns makes the scratch files complete before
            // RunRollback swaps them in.
            target.Flush();
            return count;
        },
        [&row] { return row.Account.Id.Value(); });
}

void RollbackAccountNodes(AccountNodePersistencySql& source, ReservedStoragePersistencySql& reservedStorage,
                          const std::string& codebaseFolder) {
    AccountNodeInfo node;
    RunRollback(
        "AccountNode", "AccountNode.Id is ", codebaseFolder, kAccountNodeTableName,
        [&source, &reservedStorage, &node](const std::string& scratch, uint64_t& count) {
            const ConsoleTimePoint start = UniversalTimeNow();
            auto nodes = source.EnumerateAllAccountNodes();
            WriteRollbackLine("[AccountNode] start rollback!");
            CodeBaseTableFactory tables(scratch);
            AccountNodePersistencyCodeBase target(tables, false);
            while (nodes->Next(node)) {
                // The reserved storage is read from SQL for each node in bytes and written to the
                // obsolete field as whole mebibytes. For example, 3,670,016 bytes is 3.5 MiB,
                // whose whole part is 3.
                const Fraction bytes = reservedStorage.GetAccountNodeReservedStorage(node.Id.Value());
                node.ReservedStorage_Obsolete = (bytes / Fraction(1048576, 1)).Whole();
                ++count;
                if (count % kRollbackProgressStep == 0) ReportRollbackProgress("AccountNode", count, start);
                target.StoreWithId(node);
            }
            target.Flush();
            return count;
        },
        [&node] { return node.Id.Value(); });
}

void RollbackStorageNodes(IStorageNodePersistency& source, const std::string& codebaseFolder) {
    StorageNodeInfo node;
    RunRollback(
        "StorageNode", "StorageNode.Id is ", codebaseFolder, kStorageNodeTableName,
        [&source, &node](const std::string& scratch, uint64_t& count) {
            const ConsoleTimePoint start = UniversalTimeNow();
            auto nodes = source.EnumerateAllStorageNodes();
            WriteRollbackLine("[StorageNode] start rollback!");
            // The factory is rooted at the scratch folder, so the persistency writes its usual
            // file names there and not over the live table.
            CodeBaseTableFactory tables(scratch);
            StorageNodePersistencyCodeBase target(tables, false);
            while (nodes->Next(node)) {
                ++count;
                if (count % kRollbackProgressStep == 0) ReportRollbackProgress("StorageNode", count, start);
                target.InsertStorageNode(node);
            }
            target.Flush();
            return count;
        },
        [&node] { return node.Id.IsPresent() ? node.Id.Value() : 0; });
}

void RollbackUsers(UserPersistencySql& source, const std::string& userPasswordKey, const std::string& codebaseFolder) {
    UserInfo user;
    RunRollback(
        "User", "User.Id is ", codebaseFolder, kUserTableName,
        [&source, &user, &userPasswordKey](const std::string& scratch, uint64_t& count) {
            const ConsoleTimePoint start = UniversalTimeNow();
            // Each user comes with its removal state, and that state is passed on to StoreWithId.
            auto users = source.EnumerateAllUsersWithRemovalState();
            WriteRollbackLine("[User] start rollback!");
            CodeBaseTableFactory tables(scratch);
            UserPersistencyCodeBaseToBeInherited target(tables, false);
            // The digests are read before the loop, so each password check is a map lookup.
            const std::map<int32_t, std::string> digests = ReadPasswordDigests(source);
            bool removed = false;
            while (users->Next(user, removed)) {
                ++count;
                if (count % kRollbackProgressStep == 0) ReportRollbackProgress("User", count, start);
                // Only a present and specified password is deciphered. Any other user is stored
                // with the password field as the SQL row gave it.
                if (user.Password.IsPresent() && user.Password.Value().IsSpecified()) {
                    const std::string password = DecryptSecret(user.Password.Value().Get(), userPasswordKey);
                    // A user without an id is checked under id 0, and the check passes if no
                    // digest is stored under 0.
                    CheckPasswordDigest(digests, user.Id.IsPresent() ? user.Id.Value() : 0, password);
                    // The clear text replaces the enciphered value in the row that is stored.
                    user.Password = NameText(OptionalNonEmptyString(password));
                }
                target.StoreWithId(user, removed);
            }
            target.Flush();
            return count;
        },
        [&user] { return user.Id.IsPresent() ? user.Id.Value() : 0; });
}

/*
 * Repairs derived data in the CodeBase tables of one database folder, running one of two cases
 * chosen on the command line. Execute validates the arguments, checks that the folder exists and,
 * outside a dry run, holds a writer lock for the rest of the run. The accounts-count case recounts
 * each storage node's active and total accounts from the account tables and rewrites the nodes
 * whose stored counts differ. The user-settings case builds the current-user-settings table from
 * the user settings table, unless its data file already exists. A dry run opens private copies
 * through ScratchCopy and only prints what it would change.
 */
#include "commands/database/NormalizeTablesCommand.h"

#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <map>
#include <set>

#include "base/Exception.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/DatabaseConstants.h"
#include "core/logging/LogRecord.h"
#include "core/config/ProgramFolders.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/PrivateRunFolder.h"
#include "core/util/WriterLock.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"

namespace cloud {

namespace {

// The function-local static set is built on first use, and its sorted order fixes the order in
// which CaseList names the cases.
const std::set<std::string>& NormalizationCases() {
    static const std::set<std::string> cases = {NormalizeCaseAccountsCount,
                                                NormalizeCaseUserSettings};
    return cases;
}

// Adds the separator only once list is non-empty, so two cases a and b give "a, b" with no leading
// comma.
std::string CaseList() {
    std::string list;
    for (const std::string& name : NormalizationCases()) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Given but empty values are caught here; the parser refuses missing ones.
void CheckArguments(const NormalizeTablesCommandArguments& record) {
    if (record.normalizationCase.empty()) {
        throw SpecificException<105>("Specify normalization case. Select one of " + CaseList());
    }
    // The set lookup is exact and case-sensitive, so a name differing only in letter case is
    // refused.
    if (NormalizationCases().count(record.normalizationCase) == 0) {
        throw SpecificException<105>("Unsupported normalization case. Select one of " +
                                     CaseList());
    }
    // Checked after the case, so a bad case is reported before a missing path.
    if (record.path.empty()) {
        throw Exception("No path specified", 101);
    }
}

// A private copy of some tables' files, removed with the object (and
// when INT or TERM ends the process).
struct ScratchCopy {
    // Declared before folder: members initialise in declaration order, so Path() is read from an
    // already built scratch.
    PrivateRunFolder scratch;
    std::string folder;
    ScratchCopy(const std::string& path, std::initializer_list<std::string> tables)
        : scratch(GetTemporaryFolder(), "quindle-normalize-", "dry-run copy of the tables"), folder(scratch.Path()) {
        for (const std::string& table : tables) {
            // Only these three suffixes are copied, each only if present, so a table with just a
            // .d file gets just that in the copy.
            for (const char* suffix : {".d", ".e", ".x"}) {
                const std::string file = path + "/" + table + suffix;
                if (FileSystemHelper::Exists(file)) {
                    // The copy is the owner's alone, whatever mode the table has.
                    const std::string copy = folder + "/" + table + suffix;
                    FileSystemHelper::CopyFile(file, copy, true);
                    std::filesystem::permissions(
                        copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                        std::filesystem::perm_options::replace);
                }
            }
        }
    }
    // Copying is refused so that exactly one object holds the folder that scratch removes.
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;
};

// Every line goes to the console and, tagged, to the program log.
void NormalizeTablesLine(const std::string& line) {
    // std::endl flushes, so each line appears at once even when output is piped.
    std::cout << line << std::endl;
    LogRecordStart(LogLevel::Log) << "[NormalizeTableChangesCommand] " << line;
}

// Ids with no entry count as 0, so a storage node that no account points to gets zero counts.
int32_t NormalizeTablesCount(const std::map<int32_t, int32_t>& counts, int32_t id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

void NormalizeAccountsCount(const std::string& path, bool dryRun) {
    const std::string suffix = dryRun ? "(dry run)" : "";
    NormalizeTablesLine("Starting storage node accounts count normalization... " + suffix);
    // Opening a missing table would create it: a folder without these
    // tables is refused instead, so that nothing is written by mistake.
    for (const char* table : {"storage_node", "account", "account_node"}) {
        const std::string file = path + "/" + table + ".d";
        if (!FileSystemHelper::Exists(file)) {
            throw Exception(std::string("Table ") + table + " not found at " + file, 101);
        }
    }
    // Opening a table may convert it or write a missing index: a dry run
    // reads a copy, so that it writes nothing.
    std::unique_ptr<ScratchCopy> copy;
    // The copy is made only after the existence check. It is declared before the factory, so the
    // tables close before the copy is destroyed.
    if (dryRun) {
        copy = std::make_unique<ScratchCopy>(path, std::initializer_list<std::string>{
                                                       "storage_node", "account", "account_node"});
    }
    // copy is dereferenced only when dryRun is set, the only case in which it was made.
    CodeBaseTableFactory factory(dryRun ? copy->folder : path);
    StorageNodePersistencyCodeBase storageNodes(factory, true);
    AccountNodePersistencyCodeBase accountNodes(factory, false);
    AccountPersistencyCodeBase accounts(factory, true);

    std::map<int32_t, int32_t> active;
    std::map<int32_t, int32_t> total;
    auto accountIterator = accounts.EnumerateAllAccounts();
    AccountInfo account;
    while (accountIterator->Next(account)) {
        // Two tallies per account. active counts it once for the storage node of its cabinet
        // placement; total counts it once per account node, on that node's storage node. Example:
        // an account placed on node 7 with account nodes on 7 and 9 gives active[7]=1, total[7]=1
        // and total[9]=1.
        const int32_t accountId = account.Id.Value();
        AccountPlacement placement;
        accounts.GetAccountInfoById(accountId, &placement);
        ++active[placement.CabinetStorageNodeId.Value()];
        auto nodeIterator = accountNodes.EnumerateAccountNodesByAccountId(accountId);
        AccountNodeInfo node;
        while (nodeIterator->Next(node)) {
            ++total[node.StorageNodeId];
        }
    }

    auto storageNodeIterator = storageNodes.EnumerateAllStorageNodes();
    StorageNodeInfo node;
    while (storageNodeIterator->Next(node)) {
        const int32_t id = node.Id.Value();
        const int32_t oldActive = node.ActiveAccounts.Value();
        const int32_t oldTotal = node.TotalAccounts.Value();
        const int32_t newActive = NormalizeTablesCount(active, id);
        const int32_t newTotal = NormalizeTablesCount(total, id);
        // A node is skipped only when both counts are present and equal. An absent count is always
        // rewritten, even when the recomputed value is 0.
        if (node.ActiveAccounts.IsPresent() && oldActive == newActive &&
            node.TotalAccounts.IsPresent() && oldTotal == newTotal) {
            continue;
        }
        node.ActiveAccounts = newActive;
        node.TotalAccounts = newTotal;
        // In a dry run the change is only printed; the line gives old and new values either way.
        if (!dryRun) {
            storageNodes.ModifyStorageNode(node);
        }
        NormalizeTablesLine("Storage node #" + std::to_string(id) + ": active accounts was " +
                            std::to_string(oldActive) + ", total accounts was " +
                            std::to_string(oldTotal) + ", active accounts now is " +
                            std::to_string(newActive) + ", total accounts now is " +
                            std::to_string(newTotal));
    }
    NormalizeTablesLine("Finished storage node accounts count normalization " + suffix);
}

// The table is built in a folder aside and moved in whole: a run killed
// midway leaves no part of it under its name, which a rerun would take for
// done. The data file comes last, since its presence means "done".
void BuildCurrentUserSettings(const std::string& path, const std::map<int32_t, int32_t>& choices) {
    const std::string aside = path + "/" + CurrentUserSettingsTableName + ".building";
    // Clearing a leftover folder first means a rerun after a kill starts building from an empty
    // table.
    FileSystemHelper::RemoveAll(aside);  // left by a killed run
    FileSystemHelper::CreateDirectories(aside);
    {
        // The inner scope closes the built table before its files are moved.
        CodeBaseTableFactory factory(aside);
        CurrentUserSettingsPersistencyCodeBase current(factory);
        // Created even when no settings exist, so a later run is skipped.
        current.Open(nullptr);
        // Rows are written in ascending user id, the map's order.
        for (const auto& [user, settingsId] : choices) {
            current.SetCurrentUserSettings(CurrentUserSettingsInfo{user, settingsId});
        }
    }
    for (const char* suffix : {".e", ".x", ".d"}) {
        const std::string built = aside + "/" + CurrentUserSettingsTableName + suffix;
        if (FileSystemHelper::Exists(built)) {
            FileSystemHelper::RenameReplacing(built, path + "/" + CurrentUserSettingsTableName + suffix);
        }
    }
    // Removes the aside folder together with anything not moved out of it.
    FileSystemHelper::RemoveAll(aside);
}

// With dry-run the settings are read from a copy (opening a table may
// convert or index it) and the choices are only reported.
void NormalizeUserSettings(const std::string& path, bool dryRun) {
    const std::string suffix = dryRun ? " (dry run)" : "";
    NormalizeTablesLine("Starting user settings normalization..." + suffix);
    // Checked before any copy or read, so an already built table makes a real run and a dry run
    // both stop early.
    if (FileSystemHelper::Exists(path + "/" + CurrentUserSettingsTableName + ".d")) {
        NormalizeTablesLine("User settings normalization skipped: " +
                            CurrentUserSettingsTableName + ".d already exists");
        return;
    }
    std::string source = path;
    std::unique_ptr<ScratchCopy> copy;
    if (dryRun) {
        copy = std::make_unique<ScratchCopy>(path, std::initializer_list<std::string>{"user_settings"});
        source = copy->folder;
    }
    // One entry per user: a later record for the same user overwrites an earlier one, so the
    // record enumerated last wins. Example: records 12 then 30 for user 5 give choices[5] = 30.
    std::map<int32_t, int32_t> choices;
    {
        CodeBaseTableFactory factory(source);
        CustomUserSettingsPersistencyCodeBase settings(factory);
        settings.Open(nullptr);
        auto iterator = settings.EnumerateAllUserSettings();
        UserSettingsInfo record;
        while (iterator->Next(record)) {
            choices[record.UserId.Value()] = record.Id.Value();
        }
    }
    if (dryRun) {
        for (const auto& [user, settingsId] : choices) {
            NormalizeTablesLine("User #" + std::to_string(user) + ": current settings would be #" +
                                std::to_string(settingsId));
        }
    } else {
        BuildCurrentUserSettings(path, choices);
    }
    NormalizeTablesLine("Finished user settings normalization" + suffix);
}

}  // namespace

// path and case are required and dry-run is optional, so the parser refuses a run without path or
// case.
NormalizeTablesCommand::NormalizeTablesCommand() {
    CommandLine::AddStringArgument(m_arguments, "path", &NormalizeTablesCommandArguments::path)
        .ValueName("<PATH>");
    CommandLine::AddStringArgument(m_arguments, "case",
                                   &NormalizeTablesCommandArguments::normalizationCase)
        .ValueName("<STRING>");
    CommandLine::AddFlagArgument(m_arguments, "dry-run", &NormalizeTablesCommandArguments::dryRun)
        .Optional();
}

// Empty text for both the short and the detailed help.
std::string NormalizeTablesCommand::Description(bool) const { return std::string(); }

void NormalizeTablesCommand::Execute(bool, const NormalizeTablesCommandArguments& record) {
    CheckArguments(record);
    // Checked after the arguments and before the lock, whose file would go inside this folder.
    if (!FileSystemHelper::Exists(record.path)) {
        throw Exception("Path " + record.path + " does not exist", 101);
    }
    NormalizeTablesLine("Analyzing path for " + record.normalizationCase + ": \"" + record.path +
                        "\"");
    std::unique_ptr<WriterLock> lock;
    // Dry runs take no lock, since they read only copies. The lock is held until Execute returns.
    if (!record.dryRun) {
        lock = std::make_unique<WriterLock>(record.path + "/tables.normalize.lock",
                                            "The table folder \"" + record.path + "\"");
    }
    // Any other case reaching here is user settings, since CheckArguments refuses names outside
    // the two-element set.
    if (record.normalizationCase == NormalizeCaseAccountsCount) {
        NormalizeAccountsCount(record.path, record.dryRun);
    } else {
        NormalizeUserSettings(record.path, record.dryRun);
    }
}

}  // namespace cloud

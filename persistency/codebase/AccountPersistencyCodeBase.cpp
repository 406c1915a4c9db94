/*
 * Stores accounts, with their placement, in one table created in a private environment. Every
 * operation runs inside RunPersistencyOperation under the environment mutex and opens the table
 * read-write first; Open alone converts, using the history the caller passes. Removal writes the
 * removal time and then sets the record's delete mark, and removed records stay in the file.
 * AccountsAtTimeEnumerator, AccountRecordsEnumerator, FindRemovedRecord and RestoreRemovedAccount
 * read them back in record order. StoreWithId rebuilds a record, live or removed, from what
 * AccountRecordsEnumerator yields.
 */
#include "persistency/codebase/AccountPersistencyCodeBase.h"

#include <mutex>
#include <utility>

#include "codebase/SearchKey.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/AccountTable.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The class name passed to ThrowNotOffered by the operations at the end of the file.
const char kAccountPersistencyClass[] = "AccountPersistencyCodeBaseToBeInherited";

// Each text goes into the key cut to 50 bytes; with second null, the key holds only the name or
// token. Callers that can meet a longer text compare the stored string after the seek.
std::string AccountTextKey(const ICodeBaseTable& table, const std::string& first, const std::string* second) {
    SearchKey key = MakeSearchKey(table);
    AppendTextToSearchKey(key, first, 50);
    if (second != nullptr) {
        AppendTextToSearchKey(key, *second, 50);
    }
    return GetSearchKeyText(key);
}

// True only when both members are present and equal; an absent name or password never matches.
bool AccountHasNameAndPassword(const AccountInfo& account, const std::string& name, const std::string& password) {
    return account.Name.IsPresent() && account.Name.Value() == name && account.Password.IsPresent() &&
           account.Password.Value() == password;
}

// The accounts of a set of partners that existed at a time: created at or
// before it and not removed before it. Walks every record in record order.
class AccountsAtTimeEnumerator : public IForwardIterator<AccountInfo> {
public:
    // m_cursor is built from m_table after the move, so m_table must stay declared before
    // m_cursor. The empty tag gives record order, and deleted records come through the cursor too.
    AccountsAtTimeEnumerator(std::shared_ptr<CodeBaseTable> table, std::set<int32_t> partnerIds, UnixTime time)
        : m_table(std::move(table)),
          m_cursor(m_table, "", "", kRecordOrderCursor),
          m_partnerIds(std::move(partnerIds)),
          m_time(time) {}

    bool Next(AccountInfo& item) override {
        while (m_cursor.Next()) {
            const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
            // The partner is checked before the whole record is read, so accounts of other
            // partners cost one field read each.
            if (m_partnerIds.count(table->GetInt32(AccountField::PartnerId)) == 0) {
                continue;
            }
            AccountInfo account;
            ReadAccountRecord(*table, account);
            // Example with time 1000: an account created at 900 and removed at 950 is left out;
            // one removed at 1000 is kept, since it still existed then; one created at 1001 is
            // left out.
            if (account.CreationTime.Value() > m_time) {
                continue;
            }
            if (table->IsDeleted() && account.RemovalTime.Value() < m_time) {
                continue;
            }
            item = std::move(account);
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<CodeBaseTable> m_table;
    CodeBaseTableCursor m_cursor;
    std::set<int32_t> m_partnerIds;
    UnixTime m_time;
};

// Every record after a record number, in record order, with its placement
// and a removal time that marks removed accounts.
class AccountRecordsEnumerator : public IForwardIterator<AccountInfoWithPlacement> {
public:
    // The record number is the cursor's start; EnumerateAllFromRecord has already turned negatives
    // into 0.
    AccountRecordsEnumerator(const std::shared_ptr<ICodeBaseTable>& table, uint32_t recordNumber)
        : m_cursor(table, "", "", kRecordOrderCursor, recordNumber) {}

    bool Next(AccountInfoWithPlacement& item) override {
        const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
        if (!m_cursor.Next()) {
            return false;
        }
        AccountInfoWithPlacement record;
        ReadAccountRecord(*table, record.Account);
        ReadAccountPlacement(*table, record.Placement);
        // Live records get UnixTime() whatever RemTm holds. StoreWithId treats a removal time of
        // zero seconds as live and any other as removed, which is why a removed record's zero time
        // is replaced below.
        if (!table->IsDeleted()) {
            record.Account.RemovalTime = UnixTime();
        } else if (record.Account.RemovalTime.Value().Seconds() == 0) {
            // A removed account without its time: the id keeps it non-zero,
            // so the reader still sees it as removed.
            record.Account.RemovalTime = UnixTime::FromSeconds(record.Account.Id.Value());
        }
        item = std::move(record);
        return true;
    }

private:
    CodeBaseTableCursor m_cursor;
};

class AccountPlacementEnumerator : public IPairForwardIterator<AccountInfo, AccountPlacement> {
public:
    // Follows Id_tag order from its first entry; each step reads the account and its placement
    // from the same record.
    explicit AccountPlacementEnumerator(const std::shared_ptr<ICodeBaseTable>& table)
        : m_cursor(table, "Id_tag", "", CodeBaseTableCursor::Forward) {}

    bool Next(AccountInfo& account, AccountPlacement& placement) override {
        const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
        if (!m_cursor.Next()) {
            return false;
        }
        AccountInfo read;
        AccountPlacement readPlacement;
        ReadAccountRecord(*table, read);
        ReadAccountPlacement(*table, readPlacement);
        account = std::move(read);
        placement = readPlacement;
        return true;
    }

private:
    CodeBaseTableCursor m_cursor;
};

}  // namespace

// A null clock falls back to SystemClock, so m_clock is set once construction ends; RemoveAccount
// reads the removal time from it.
AccountPersistencyCodeBaseToBeInherited::AccountPersistencyCodeBaseToBeInherited(
    const CodeBaseTableFactory& factory, bool flushAfterEachChange, std::unique_ptr<persistency::IClock> clock)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kAccountTableName)),
      m_flushAfterEachChange(flushAfterEachChange),
      m_clock(clock ? std::move(clock) : std::make_unique<persistency::SystemClock>()) {}

// Releases the clock, then the table, then the environment the table was created in.
AccountPersistencyCodeBaseToBeInherited::~AccountPersistencyCodeBaseToBeInherited() {
    m_clock.reset();
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AccountPersistencyCodeBaseToBeInherited::EnsureOpen() {
    m_table->OpenTable(AccountTableStructure(), CodeBaseOpenMode::ReadWrite);
}

// Unlike the other operations, this uses OpenTableInForm with ConvertingOnRequest and the caller's
// history, which may be null. Only here is the creator thread asserted.
void AccountPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> history) {
    RunPersistencyOperation([&] {
        QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        OpenTableInForm(*m_table, AccountTableStructure(), TableOpenForm::ConvertingOnRequest, history.get(),
                        nullptr);
    });
}

// On success the table is left on the account's record, which the callers then read or modify.
void AccountPersistencyCodeBaseToBeInherited::FindAccount(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Account #" << id << " not found in the database.");
    }
}

// The id comes from GetNextId and the edit passes true. StartWithEmptyTexts runs right after
// Append and before the writers, so the text fields start empty. The placement is written as a
// default AccountPlacement with writeAll true.
int32_t AccountPersistencyCodeBaseToBeInherited::AddAccount(const AccountInfo& account) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = m_table->GetNextId(AccountField::Id);
        auto append = m_table->Append(TableEditOptions{id, true});
        StartWithEmptyTexts(*m_table, AccountTableStructure());
        m_table->SetInt32(AccountField::Id, id);
        WriteAccountRecord(*m_table, account, true);
        WriteAccountPlacement(*m_table, AccountPlacement(), true);
        append->Commit();
        return id;
    });
}

AccountInfo AccountPersistencyCodeBaseToBeInherited::GetAccountInfo(const std::string& name,
                                                                    const std::string& password,
                                                                    AccountPlacement* placement) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // With an empty password this is a lookup by name, not a check of
        // credentials: the stored password plays no part then.
        const bool byName = password.empty();
        m_table->SelectTag("NmPw_tag");
        AccountInfo result;
        bool taken = false;
        // Without a password, the key holds only the name and the loop walks every entry for it; a
        // second entry with the same name throws DatabaseMultipleEntitiesFoundException. With a
        // password, the loop runs once, on the entry for that name and password.
        if (m_table->SeekExact(AccountTextKey(*m_table, name, byName ? nullptr : &password))) {
            do {
                // The key covers only 50 bytes of the name, so a seek can land on a longer name
                // with the same start; the full comparison ends the walk there. Example: with bob
                // followed by bobby, only bob is read, and the walk stops at bobby.
                if (m_table->GetString(AccountField::Name) != name) {
                    break;
                }
                if (taken) {
                    throw DatabaseMultipleEntitiesFoundException(
                        (MessageStream() << "More than one account named '" << name << "' found in the database")
                            .GetText());
                }
                ReadAccountRecord(*m_table, result);
                if (placement != nullptr) {
                    ReadAccountPlacement(*m_table, *placement);
                }
                taken = true;
            } while (byName && m_table->Skip(1));
        }
        // Covers both a failed seek and a seek that landed on another name.
        if (!taken) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Account '" << name
                                                          << "' with specified password not found in the database");
        }
        return result;
    });
}

AccountInfo AccountPersistencyCodeBaseToBeInherited::GetAccountInfoById(int32_t id, AccountPlacement* placement) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindAccount(id);
        AccountInfo account;
        ReadAccountRecord(*m_table, account);
        if (placement != nullptr) {
            ReadAccountPlacement(*m_table, *placement);
        }
        return account;
    });
}

AccountInfo AccountPersistencyCodeBaseToBeInherited::GetAccountInfoByToken(const std::string& token,
                                                                           AccountPlacement* placement) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->SelectTag("Token_tag");
        // The stored token is compared in full, because the key holds only its first 50 bytes.
        if (!m_table->SeekExact(AccountTextKey(*m_table, token, nullptr)) ||
            m_table->GetString(AccountField::Token) != token) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Account '" << token << "' not found in the database.");
        }
        AccountInfo account;
        ReadAccountRecord(*m_table, account);
        if (placement != nullptr) {
            ReadAccountPlacement(*m_table, *placement);
        }
        return account;
    });
}

void AccountPersistencyCodeBaseToBeInherited::RemoveAccount(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindAccount(id);
        // Both edits use the same options. The removal time is committed first and the delete mark
        // second, so readers of removed records find the time alongside the mark.
        const TableEditOptions options{id, m_flushAfterEachChange};
        auto modify = m_table->Modify(options);
        SetInt32Time(*m_table, AccountField::RemTm, m_clock->GetCurrentTime().Seconds());
        modify->Commit();
        m_table->Delete(options)->Commit();
    });
}

// nodePosition and storagePosition are field positions; the node id and the storage node id of a
// slot are written together in one edit.
void AccountPersistencyCodeBaseToBeInherited::UpdateNode(int32_t accountId, int nodePosition, int32_t nodeId,
                                                         int storagePosition, int32_t storageNodeId) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindAccount(accountId);
        auto modify = m_table->Modify(TableEditOptions{accountId, m_flushAfterEachChange});
        m_table->SetInt32(nodePosition, nodeId);
        m_table->SetInt32(storagePosition, storageNodeId);
        modify->Commit();
    });
}

void AccountPersistencyCodeBaseToBeInherited::UpdateCabinetNode(int32_t accountId, int32_t accountNodeId,
                                                                int32_t storageNodeId) {
    UpdateNode(accountId, AccountField::CabNodId, accountNodeId, AccountField::CabStorId, storageNodeId);
}

void AccountPersistencyCodeBaseToBeInherited::UpdateHomeNode(int32_t accountId, int32_t accountNodeId,
                                                             int32_t storageNodeId) {
    UpdateNode(accountId, AccountField::HomNodId, accountNodeId, AccountField::HomStorId, storageNodeId);
}

void AccountPersistencyCodeBaseToBeInherited::ModifyAccount(const AccountInfo& changes) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An absent Id is looked up as 0. writeAll is false here, unlike in AddAccount and
        // StoreWithId.
        const int32_t id = changes.Id.IsPresent() ? changes.Id.Value() : 0;
        FindAccount(id);
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        WriteAccountRecord(*m_table, changes, false);
        modify->Commit();
    });
}

// --- Enumerations -------------------------------------------------------------

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateByIntegerKey(
    const char* tag, int position, int32_t value) {
    // The cursor starts at the first tag entry equal to value and stops at the first record whose
    // field at position differs. position must therefore be the field the tag indexes, for example
    // PtnId_tag with AccountField::PartnerId.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeCursorEnumerator<AccountInfo>(
            m_table, tag, GetSearchKeyText(MakeIntegerSearchKey(*m_table, value)), kForwardExactCursor,
            ReadAccountRecord, [position, value](ICodeBaseTable& table, const AccountInfo&) {
                return table.GetInt32(position) == value ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

IAccountPersistency::AccountIdIterator AccountPersistencyCodeBaseToBeInherited::EnumerateIdsByIntegerKey(
    const char* tag, int position, int32_t value) {
    // The same walk as EnumerateByIntegerKey, reading only the account id.
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeCursorEnumerator<int32_t>(
            m_table, tag, GetSearchKeyText(MakeIntegerSearchKey(*m_table, value)), kForwardExactCursor,
            [](ICodeBaseTable& table, int32_t& id) { id = table.GetInt32(AccountField::Id); },
            [position, value](ICodeBaseTable& table, const int32_t&) {
                return table.GetInt32(position) == value ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
    });
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccounts(int32_t partnerId) {
    return EnumerateByIntegerKey("PtnId_tag", AccountField::PartnerId, partnerId);
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccountsByProfile(
    int32_t profileId) {
    return EnumerateByIntegerKey("PrfId_tag", AccountField::ProfileId, profileId);
}

IAccountPersistency::AccountIdIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccountIdsByCabinetStorageNode(
    int32_t storageNodeId) {
    return EnumerateIdsByIntegerKey("CabSt_tag", AccountField::CabStorId, storageNodeId);
}

IAccountPersistency::AccountIdIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccountIdsByHomeStorageNode(
    int32_t storageNodeId) {
    return EnumerateIdsByIntegerKey("HomSt_tag", AccountField::HomStorId, storageNodeId);
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccountsByName(
    int32_t partnerId, const std::string& name) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The key holds only the name, so entries for that name come from every partner. A
        // different or absent name stops the walk, and other partners' accounts are skipped.
        // Example: bob (partner 1), bob (partner 2), carol; partner 2 gets the second bob, and the
        // walk stops at carol.
        return MakeCursorEnumerator<AccountInfo>(
            m_table, "NmPw_tag", AccountTextKey(*m_table, name, nullptr), kForwardExactCursor, ReadAccountRecord,
            [partnerId, name](ICodeBaseTable&, const AccountInfo& account) {
                if (!account.Name.IsPresent() || !(account.Name.Value() == name)) {
                    return CursorVerdict::Stop;
                }
                return account.PartnerId.Value() == partnerId ? CursorVerdict::Yield : CursorVerdict::Skip;
            });
    });
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAllAccountsByToken() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Every indexed account, in Token_tag order from the first entry.
        return MakeCursorEnumerator<AccountInfo>(m_table, "Token_tag", "", CodeBaseTableCursor::Forward,
                                                 ReadAccountRecord);
    });
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAllAccounts() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeCursorEnumerator<AccountInfo>(m_table, "Id_tag", "", CodeBaseTableCursor::Forward,
                                                 ReadAccountRecord);
    });
}

IAccountPersistency::AccountPlacementIterator
AccountPersistencyCodeBaseToBeInherited::EnumerateAllAccountsWithPlacement() {
    return RunPersistencyOperation([&]() -> AccountPlacementIterator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return std::make_unique<AccountPlacementEnumerator>(m_table);
    });
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAccountsOfPartnersAtTime(
    const std::set<int32_t>& partnerIds, UnixTime time) {
    return RunPersistencyOperation([&]() -> AccountIterator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // partnerIds is copied into the enumerator, which then walks every record in the file,
        // live and removed.
        return std::make_unique<AccountsAtTimeEnumerator>(m_table, partnerIds, time);
    });
}

std::unique_ptr<IForwardIterator<AccountInfoWithPlacement>>
AccountPersistencyCodeBaseToBeInherited::EnumerateAllFromRecord(int32_t recordNumber) {
    return RunPersistencyOperation([&]() -> std::unique_ptr<IForwardIterator<AccountInfoWithPlacement>> {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // A negative record number becomes 0 before the cast, so it cannot wrap to a huge start.
        const uint32_t start = recordNumber < 0 ? 0 : static_cast<uint32_t>(recordNumber);
        return std::make_unique<AccountRecordsEnumerator>(m_table, start);
    });
}

// --- Removed accounts -----------------------------------------------------------

uint32_t AccountPersistencyCodeBaseToBeInherited::FindRemovedRecord(const std::string& name,
                                                                   const std::string& password,
                                                                   AccountInfo& account) {
    // The empty tag gives record order. Records are numbered from 1 to count, leaving 0 free to
    // mean none found. The first removed record in file order whose name and password both match
    // is the one returned.
    m_table->SelectTag("");
    const uint32_t count = m_table->GetRecordCount();
    for (uint32_t recno = 1; recno <= count; ++recno) {
        m_table->Go(recno);
        if (!m_table->IsDeleted()) {
            continue;
        }
        AccountInfo read;
        ReadAccountRecord(*m_table, read);
        const bool matches = AccountHasNameAndPassword(read, name, password);
        account = std::move(read);
        if (matches) {
            return recno;
        }
    }
    return 0;
}

bool AccountPersistencyCodeBaseToBeInherited::FindRemovedAccount(const std::string& name,
                                                                 const std::string& password, AccountInfo& account) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // True when FindRemovedRecord returned a record number; account is filled through the same
        // reference.
        return FindRemovedRecord(name, password, account) != 0;
    });
}

bool AccountPersistencyCodeBaseToBeInherited::RestoreRemovedAccount(const std::string& name,
                                                                    const std::string& password,
                                                                    AccountInfo& account) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        AccountInfo found;
        const uint32_t recno = FindRemovedRecord(name, password, found);
        if (recno == 0) {
            return false;
        }
        // A live account with the same name and password, or the same
        // token, would make the restored one a duplicate: refuse before
        // touching the record.
        const std::string token = found.Token.Value().Get();
        // Example: restoring ann with password p fails if a live ann with p exists, or if a live
        // account holds the removed record's token. When both hold, the message names the name and
        // password.
        m_table->SelectTag("NmPw_tag");
        const bool sameNameLive = m_table->SeekExact(AccountTextKey(*m_table, name, &password));
        m_table->SelectTag("Token_tag");
        const bool sameTokenLive = m_table->SeekExact(AccountTextKey(*m_table, token, nullptr));
        if (sameNameLive || sameTokenLive) {
            throw DatabaseUniqueConstraintViolationException(
                (MessageStream() << "Account '" << name << "' can not be restored: a live account has the same "
                                 << (sameNameLive ? "name and password" : "token"))
                    .GetText());
        }
        // The tag is cleared before Go, so recno is the physical record number FindRemovedRecord
        // returned. RecallRecord removes the delete mark before the removal time is cleared.
        m_table->SelectTag("");
        m_table->Go(recno);
        m_table->RecallRecord();
        try {
            // The edit passes true whatever m_flushAfterEachChange is.
            auto modify = m_table->Modify(TableEditOptions{found.Id.Value(), true});
            m_table->SetInt32(AccountField::RemTm, 0);
            modify->Commit();
        } catch (...) {
            // Put the mark back, so the account stays removed as it was.
            m_table->Go(recno);
            m_table->DeleteRecord();
            throw;
        }
        // account is assigned only here, so on false or on a throw it keeps its old value.
        account = std::move(found);
        return true;
    });
}

UnixTime AccountPersistencyCodeBaseToBeInherited::GetFirstAccountCreationTime() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // Opened for writing like every other operation, so that a first
        // call here does not leave the object unable to write.
        EnsureOpen();
        // An empty file yields UnixTime(). Otherwise the result is the creation time of physical
        // record 1, whether or not that record is removed.
        if (m_table->GetRecordCount() == 0) {
            return UnixTime();
        }
        m_table->SelectTag("");
        m_table->Go(1);
        return UnixTime::FromSeconds(m_table->GetInt32(AccountField::CreatTm));
    });
}

void AccountPersistencyCodeBaseToBeInherited::StoreWithId(const AccountInfoWithPlacement& record) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const AccountInfo& account = record.Account;
        // The account keeps the Id it carries, or 0 when absent. The Id is written after the
        // record and placement writers, so it wins over anything they set.
        const int32_t id = account.Id.IsPresent() ? account.Id.Value() : 0;
        auto append = m_table->Append(TableEditOptions{0, false});
        StartWithEmptyTexts(*m_table, AccountTableStructure());
        WriteAccountRecord(*m_table, account, true);
        WriteAccountPlacement(*m_table, record.Placement, true);
        m_table->SetInt32(AccountField::Id, id);
        if (account.RemovalTime.IsPresent()) {
            SetInt32Time(*m_table, AccountField::RemTm, account.RemovalTime.Value().Seconds());
        }
        append->Commit();
        // The record stays live only when RemovalTime is present with zero seconds. Example: 0
        // stays live, 500 gets the delete mark, and an absent RemovalTime gets it too. This agrees
        // with AccountRecordsEnumerator, which replaces a removed record's zero time with its id.
        const bool live = account.RemovalTime.IsPresent() && account.RemovalTime.Value().Seconds() == 0;
        if (!live) {
            // The delete edit names the id, or -1 when the account carried none.
            m_table->Delete(TableEditOptions{account.Id.IsPresent() ? id : -1, false})->Commit();
        }
    });
}

// Writes out pending changes, for example after a run of StoreWithId.
void AccountPersistencyCodeBaseToBeInherited::Flush() {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->Flush();
    });
}

// --- Not offered ------------------------------------------------------------------

AccountInfo AccountPersistencyCodeBaseToBeInherited::GetRemovedAccountInfoById(int32_t, AccountPlacement*) {
    // This operation and the six below it always throw. In this class, removed accounts are read
    // through FindRemovedAccount, RestoreRemovedAccount and the record-order enumerators.
    ThrowNotOffered(kAccountPersistencyClass, "GetRemovedAccountInfoById");
}

AccountInfo AccountPersistencyCodeBaseToBeInherited::GetRemovedAccountInfoByToken(const std::string&,
                                                                                  AccountPlacement*) {
    ThrowNotOffered(kAccountPersistencyClass, "GetRemovedAccountInfoByToken");
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateRemovedAccounts(int32_t) {
    ThrowNotOffered(kAccountPersistencyClass, "EnumerateRemovedAccounts");
}

void AccountPersistencyCodeBaseToBeInherited::UpdateCabinetNodeForRemovedAccount(int32_t, int32_t, int32_t) {
    ThrowNotOffered(kAccountPersistencyClass, "UpdateCabinetNodeForRemovedAccount");
}

void AccountPersistencyCodeBaseToBeInherited::UpdateHomeNodeForRemovedAccount(int32_t, int32_t, int32_t) {
    ThrowNotOffered(kAccountPersistencyClass, "UpdateHomeNodeForRemovedAccount");
}

void AccountPersistencyCodeBaseToBeInherited::ModifyRemovedAccount(const AccountInfo&) {
    ThrowNotOffered(kAccountPersistencyClass, "ModifyRemovedAccount");
}

IAccountPersistency::AccountIterator AccountPersistencyCodeBaseToBeInherited::EnumerateAllAccountsAtTime(UnixTime) {
    ThrowNotOffered(kAccountPersistencyClass, "EnumerateAllAccountsAtTime");
}

/*
 * Stores account nodes in one table created in a private environment. Each public operation runs
 * inside RunPersistencyOperation, takes the environment mutex, opens the table read-write, and
 * then seeks, appends or modifies. Only Open converts files, using AccountNodeTableHistory.
 * Lookups position the table with FindNode or a seek and read through ReadAccountNodeRecord, while
 * writes go through WriteAccountNodeRecord inside an edit object that must be committed.
 * Enumerations return cursor enumerators that read one record per step and give a verdict for it:
 * yield, skip or stop.
 */
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"

#include <mutex>

#include "codebase/SearchKey.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/AccountNodeTable.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/schema/SortAccountNodesByPriority.h"

namespace {

// Walks the storage node's nodes in NodId_tag order; a role of 0 takes all.
CursorVerdict JudgeAccountNodeOnStorageNode(const ICodeBaseTable& table, int32_t storageNodeId, int32_t role) {
    // The cursor runs on NodId_tag from the key of storageNodeId, so the first record with another
    // node id ends the run. Example: storageNodeId 7 with role Home skips node-7 records of
    // another role and stops at the first node-8 record.
    if (table.GetInt32(AccountNodeField::NodeId) != storageNodeId) {
        return CursorVerdict::Stop;
    }
    return role == 0 || table.GetInt32(AccountNodeField::NodeRole) == role ? CursorVerdict::Yield
                                                                            : CursorVerdict::Skip;
}

// The live nodes in id order, starting after a record.
class AccountNodesFromRecordEnumerator : public IForwardIterator<AccountNodeInfo> {
public:
    // recordNumber is the cursor's starting record; EnumerateAllFromRecord has already turned
    // negatives into 0.
    AccountNodesFromRecordEnumerator(const std::shared_ptr<ICodeBaseTable>& table, uint32_t recordNumber)
        : m_cursor(table, "Id_tag", "", CodeBaseTableCursor::Forward, recordNumber) {}

    bool Next(AccountNodeInfo& item) override {
        // The table is held for the whole step. The node is read into a local and moved into item
        // only once it is complete, so a read that throws leaves item as it was.
        const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
        if (!m_cursor.Next()) {
            return false;
        }
        AccountNodeInfo node;
        ReadAccountNodeRecord(*table, node);
        item = std::move(node);
        return true;
    }

private:
    CodeBaseTableCursor m_cursor;
};

}  // namespace

// m_table is created inside *m_environment, so the environment must exist before the factory runs;
// the header declares m_environment first, which gives that order.
AccountNodePersistencyCodeBase::AccountNodePersistencyCodeBase(const CodeBaseTableFactory& factory,
                                                               bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kAccountNodeTableName)),
      m_flushAfterEachChange(flushAfterEachChange) {}

// The table is released before the environment it was created in is destroyed.
AccountNodePersistencyCodeBase::~AccountNodePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Called first by every operation except Open. It passes the current structure and no history.
void AccountNodePersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AccountNodeTableStructure(), CodeBaseOpenMode::ReadWrite);
}

// Only this operation asserts the creator thread; the others rely on the mutex alone.
void AccountNodePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(AccountNodeTableStructure(), AccountNodeTableHistory());
    });
}

// On success the table is left on the node's record, which the callers' Modify or read relies on.
// ending is appended to the message: "." for writes, empty for reads.
void AccountNodePersistencyCodeBase::FindNode(int32_t id, const char* ending) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Account node #" << id << " not found in the database"
                                                      << ending);
    }
}

// The id comes from GetNextId and is set explicitly, because WriteAccountNodeRecord never writes
// Id. writeAll true stores 0 in every absent optional field. The edit options pass true, not
// m_flushAfterEachChange.
int32_t AccountNodePersistencyCodeBase::AddAccountNode(const AccountNodeInfo& node) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = m_table->GetNextId(AccountNodeField::Id);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(AccountNodeField::Id, id);
        WriteAccountNodeRecord(*m_table, node, true);
        append->Commit();
        return id;
    });
}

void AccountNodePersistencyCodeBase::RemoveAccountNode(int32_t /*id*/) {
    ThrowNotOffered("AccountNodePersistencyCodeBase", "RemoveAccountNode");
}

void AccountNodePersistencyCodeBase::ModifyAccountNode(const AccountNodeInfo& node) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An absent Id is looked up as 0. writeAll false leaves the stored Flags, Priority and
        // ReservStMB in place wherever the node's member is absent.
        const int32_t id = node.Id.IsPresent() ? node.Id.Value() : 0;
        FindNode(id, ".");
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        WriteAccountNodeRecord(*m_table, node, false);
        modify->Commit();
    });
}

void AccountNodePersistencyCodeBase::SetAccountNodeRole(int32_t id, int32_t role) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindNode(id, ".");
        // Only NodeRole changes on the record FindNode found; every other field keeps its stored
        // value.
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        m_table->SetInt32(AccountNodeField::NodeRole, role);
        modify->Commit();
    });
}

AccountNodeInfo AccountNodePersistencyCodeBase::GetAccountNodeInfo(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindNode(id, "");
        AccountNodeInfo node;
        ReadAccountNodeRecord(*m_table, node);
        return node;
    });
}

AccountNodeInfo AccountNodePersistencyCodeBase::GetAccountNodeInfoByGuid(const std::string& guid) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SearchKey key = MakeSearchKey(*m_table);
        // The key holds at most 50 bytes of the guid, matching the 50-byte substring index
        // NodeGuid_tag.
        AppendTextToSearchKey(key, guid, 50);
        m_table->SelectTag("NodeGuid_tag");
        // A guid longer than the key would match on its first 50 bytes alone.
        if (guid.size() > 50 || !m_table->SeekExact(key)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Account node '" << guid << "' not found in the database");
        }
        AccountNodeInfo node;
        ReadAccountNodeRecord(*m_table, node);
        return node;
    });
}

IAccountNodePersistency::AccountIdIterator AccountNodePersistencyCodeBase::EnumerateAccountIdsWithRole(
    int32_t storageNodeId, int32_t role) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // kForwardExactCursor starts at the first NodId_tag entry for storageNodeId. The reader
        // keeps only AccountId, and the verdict filters by role through
        // JudgeAccountNodeOnStorageNode.
        return MakeCursorEnumerator<int32_t>(
            m_table, "NodId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, storageNodeId)),
            kForwardExactCursor,
            [](ICodeBaseTable& table, int32_t& accountId) {
                accountId = table.GetInt32(AccountNodeField::AccountId);
            },
            [storageNodeId, role](ICodeBaseTable& table, const int32_t&) {
                return JudgeAccountNodeOnStorageNode(table, storageNodeId, role);
            });
    });
}

IAccountNodePersistency::AccountIdIterator AccountNodePersistencyCodeBase::EnumerateAccountIdsByStorageNode(
    int32_t storageNodeId, bool cabinetRoleOnly) {
    // cabinetRoleOnly false passes role 0, which yields every node on the storage node.
    return EnumerateAccountIdsWithRole(storageNodeId, cabinetRoleOnly ? StorageNodeRole::Cabs : 0);
}

IAccountNodePersistency::AccountIdIterator AccountNodePersistencyCodeBase::EnumerateHomeAccountIdsByStorageNode(
    int32_t storageNodeId) {
    return EnumerateAccountIdsWithRole(storageNodeId, StorageNodeRole::Home);
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencyCodeBase::EnumerateAccountNodesByAccountId(
    int32_t accountId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // AccIdId_tag orders by AccountId and then Id, so the cursor meets the account's nodes in
        // id order and stops at the first node of another account. SortAccountNodesByPriority then
        // receives that whole enumerator.
        return SortAccountNodesByPriority(MakeCursorEnumerator<AccountNodeInfo>(
            m_table, "AccIdId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, accountId)), kForwardExactCursor,
            ReadAccountNodeRecord, [accountId](ICodeBaseTable&, const AccountNodeInfo& node) {
                return node.AccountId == accountId ? CursorVerdict::Yield : CursorVerdict::Stop;
            }));
    });
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencyCodeBase::EnumerateAccountNodesByStorageNode(
    int32_t storageNodeId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeCursorEnumerator<AccountNodeInfo>(
            m_table, "NodId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, storageNodeId)),
            kForwardExactCursor, ReadAccountNodeRecord, [storageNodeId](ICodeBaseTable& table, const AccountNodeInfo&) {
                return JudgeAccountNodeOnStorageNode(table, storageNodeId, 0);
            });
    });
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencyCodeBase::EnumerateAllAccountNodes() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An empty key starts the Id_tag cursor at its first entry, so every indexed node comes
        // out in id order.
        return MakeCursorEnumerator<AccountNodeInfo>(m_table, "Id_tag", "", CodeBaseTableCursor::Forward,
                                                     ReadAccountNodeRecord);
    });
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencyCodeBase::EnumerateAllFromRecord(
    int32_t recordNumber) {
    return RunPersistencyOperation([&]() -> AccountNodeIterator {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // A negative record number becomes 0 before the cast, so -1 cannot wrap to 4294967295.
        return std::make_unique<AccountNodesFromRecordEnumerator>(
            m_table, recordNumber < 0 ? 0 : static_cast<uint32_t>(recordNumber));
    });
}

void AccountNodePersistencyCodeBase::StoreWithId(const AccountNodeInfo& node) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The id is not drawn from GetNextId: the node keeps the Id it carries, or 0 when absent.
        // That Id is written after the record, because WriteAccountNodeRecord never sets it.
        auto append = m_table->Append(TableEditOptions{0, false});
        WriteAccountNodeRecord(*m_table, node, true);
        m_table->SetInt32(AccountNodeField::Id, node.Id.IsPresent() ? node.Id.Value() : 0);
        append->Commit();
    });
}

void AccountNodePersistencyCodeBase::Flush() {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Writes out pending changes, for example after a run of StoreWithId.
        m_table->Flush();
    });
}

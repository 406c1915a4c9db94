/*
 * Implements storage-node persistency over the single "storage_node" table, owned together with a
 * private CodeBase environment. Each public operation runs inside RunPersistencyOperation, takes
 * the environment's mutex and reopens the table read-write with the current structure. Only Open
 * passes StorageNodeTableHistory, so that older files get converted. Lookups position the cursor
 * with FindNode or a search key, then read or edit the current record through
 * ReadStorageNodeRecord and WriteStorageNodeRecord. Every edit is committed with the flush choice
 * given to the constructor.
 */
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"

#include <mutex>

#include "base/Exception.h"
#include "codebase/SearchKey.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/StorageNodeTable.h"

namespace {

// Returns the new value of one account counter: Increment adds one, Decrement subtracts one but
// never goes below 0, and any other operation throws. Example: a count of 3 decremented gives 2; a
// count of 0 decremented logs a warning and stays 0.
int32_t AdjustedNodeAccountCount(int32_t id, int32_t count, NodeAccountModification::Enum operation,
                                 NodeAccountScope::Enum scope) {
    if (operation == NodeAccountModification::Increment) {
        return count + 1;
    }
    if (operation != NodeAccountModification::Decrement) {
        throw SpecificException<105>((MessageStream() << "Invalid node account modification operation: "
                                                      << static_cast<int32_t>(operation))
                                         .GetText());
    }
    if (count <= 0) {
        // The scope is printed as its two low bits, higher bit first, so scope 3 shows as "11".
        LogRecordStart(LogLevel::Warning) << "Storage #" << id << " for scope " << ((scope & 2) ? "1" : "0")
                                          << ((scope & 1) ? "1" : "0")
                                          << ": Calculated modified accounts value can't be less than 0.";
        return 0;
    }
    return count - 1;
}

}  // namespace

StorageNodePersistencyCodeBase::StorageNodePersistencyCodeBase(const CodeBaseTableFactory& factory,
                                                               bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kStorageNodeTableName)),
      m_flushAfterEachChange(flushAfterEachChange) {}

// m_table is released before the environment it was made on is destroyed.
StorageNodePersistencyCodeBase::~StorageNodePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void StorageNodePersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(StorageNodeTableStructure(), CodeBaseOpenMode::ReadWrite);
}

void StorageNodePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // Unlike EnsureOpen, this call passes the history, so a file with an older structure is
        // converted on opening.
        m_table->OpenTable(StorageNodeTableStructure(), StorageNodeTableHistory());
    });
}

// Leaves the cursor on the record with this id in Id_tag, which the callers then read, edit or
// delete; ending is appended to the not-found message.
void StorageNodePersistencyCodeBase::FindNode(int32_t id, const char* ending) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Storage node #" << id << " not found in the database"
                                                      << ending);
    }
}

// For a new record, texts are emptied first and the id is set. WriteStorageNodeRecord with
// writeAll true then fills every other field, using zeros for absent values, and throws if the
// password is missing.
void StorageNodePersistencyCodeBase::AppendNode(int32_t id, const StorageNodeInfo& node) {
    auto append = m_table->Append(TableEditOptions{id, m_flushAfterEachChange});
    StartWithEmptyTexts(*m_table, StorageNodeTableStructure());
    m_table->SetInt32(StorageNodeField::Id, id);
    WriteStorageNodeRecord(*m_table, node, true);
    append->Commit();
}

void StorageNodePersistencyCodeBase::InsertStorageNode(const StorageNodeInfo& node) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Uses the caller's id, or 0 when it is absent, instead of drawing one from GetNextId.
        AppendNode(node.Id.IsPresent() ? node.Id.Value() : 0, node);
    });
}

int32_t StorageNodePersistencyCodeBase::AddStorageNode(const StorageNodeInfo& node) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The next free id is drawn under the lock, so two calls on this object cannot draw the
        // same one.
        const int32_t id = m_table->GetNextId(StorageNodeField::Id);
        AppendNode(id, node);
        return id;
    });
}

void StorageNodePersistencyCodeBase::RemoveStorageNode(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindNode(id, ".");
        // Deletes the record that FindNode left current.
        m_table->Delete(TableEditOptions{id, m_flushAfterEachChange})->Commit();
    });
}

void StorageNodePersistencyCodeBase::ModifyStorageNode(const StorageNodeInfo& node) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = node.Id.IsPresent() ? node.Id.Value() : 0;
        FindNode(id, ".");
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        // With writeAll false, only the members present in node are written; the rest keep their
        // stored values.
        WriteStorageNodeRecord(*m_table, node, false);
        modify->Commit();
    });
}

StorageNodeInfo StorageNodePersistencyCodeBase::GetStorageNodeInfo(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindNode(id, "");
        StorageNodeInfo node;
        ReadStorageNodeRecord(*m_table, node);
        return node;
    });
}

StorageNodeInfo StorageNodePersistencyCodeBase::GetStorageNodeInfoByName(int32_t storageId, const std::string& name) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SearchKey key = MakeSearchKey(*m_table);
        // The key follows StIdNm2_tg's layout: the storage id in 10 characters, then the name in
        // 50.
        AppendIntegerToSearchKey(key, storageId, 10);
        AppendTextToSearchKey(key, name, 50);
        m_table->SelectTag("StIdNm2_tg");
        // A name longer than the key would match on its first 50 bytes alone.
        if (name.size() > 50 || !m_table->SeekExact(key)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Storage node \"" << name << "\" of storage #" << storageId
                                                          << " not found in the database.");
        }
        StorageNodeInfo node;
        ReadStorageNodeRecord(*m_table, node);
        return node;
    });
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyCodeBase::EnumerateStorageNodes(
    int32_t storageId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The key is judged before the memos are read.
        return MakeCursorEnumerator<StorageNodeInfo>(
            m_table, "StIdNm2_tg", GetSearchKeyText(MakeIntegerSearchKey(*m_table, storageId)), kForwardExactCursor,
            [](ICodeBaseTable&, StorageNodeInfo&) {},
            [storageId](ICodeBaseTable& table, const StorageNodeInfo&) {
                return table.GetInt32(StorageNodeField::StorageId) == storageId ? CursorVerdict::Yield
                                                                               : CursorVerdict::Stop;
            },
            ReadStorageNodeRecord);
    });
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyCodeBase::EnumerateStorageNodesByLocation(
    int32_t locationId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Same pattern on LocId_tag: the seek finds the first node of the location, and the
        // verdict stops once LocationId differs.
        return MakeCursorEnumerator<StorageNodeInfo>(
            m_table, "LocId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, locationId)), kForwardExactCursor,
            [](ICodeBaseTable&, StorageNodeInfo&) {},
            [locationId](ICodeBaseTable& table, const StorageNodeInfo&) {
                return table.GetInt32(StorageNodeField::LocationId) == locationId ? CursorVerdict::Yield
                                                                                 : CursorVerdict::Stop;
            },
            ReadStorageNodeRecord);
    });
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencyCodeBase::EnumerateAllStorageNodes() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Walks every record in Id_tag order, with no key and no stop verdict.
        return MakeCursorEnumerator<StorageNodeInfo>(m_table, "Id_tag", "", CodeBaseTableCursor::Forward,
                                                     ReadStorageNodeRecord);
    });
}

void StorageNodePersistencyCodeBase::ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                                                        NodeAccountScope::Enum scope) {
    RunPersistencyOperation([&] {
        // Checked before the lock and before the table opens, so a scope naming neither counter
        // changes nothing.
        if ((scope & NodeAccountScope::Both) == 0) {
            throw SpecificException<105>("Node account modification scope not specified");
        }
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindNode(id, ".");
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        // The active and total counters are adjusted separately, each from its own stored value,
        // within one modify.
        if ((scope & NodeAccountScope::Active) != 0) {
            m_table->SetInt32(StorageNodeField::ActiveAcc,
                              AdjustedNodeAccountCount(id, m_table->GetInt32(StorageNodeField::ActiveAcc), operation,
                                                       scope));
        }
        if ((scope & NodeAccountScope::Total) != 0) {
            m_table->SetInt32(StorageNodeField::TotalAcc,
                              AdjustedNodeAccountCount(id, m_table->GetInt32(StorageNodeField::TotalAcc), operation,
                                                       scope));
        }
        modify->Commit();
    });
}

// Takes the same lock and reopen as the other operations before flushing the table.
void StorageNodePersistencyCodeBase::Flush() {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->Flush();
    });
}

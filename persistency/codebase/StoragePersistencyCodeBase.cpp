/*
 * Stores storages in the table "storage" through an ICodeBaseTable, using the structure,
 * conversion history and record reader and writer kept in the anonymous namespace. Every public
 * method runs its body inside RunPersistencyOperation. Every method except Open first calls
 * EnsureOpen, so the table is open read-write with the current structure before any seek. Single
 * records are found by Id_tag, a partner's storage by name through PtnNam_tag, and a partner's
 * storages through PtnLoc_tag; a failed seek throws through ThrowEntityNotFoundInCodeBase. Changes
 * go through an append, modify or delete edit that is committed last.
 */
#include "persistency/codebase/StoragePersistencyCodeBase.h"

#include <iterator>

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/ExactTextKeys.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The order of this array fixes the column numbers used below: Id 0, Name 1, PartnerId 2,
// LocationId 3, NodeFullTr 4, NodeEmptTr 5, so reordering it shifts every numeric GetInt32,
// GetString and Set call in the reader and writer.
const FieldInfo kStorageFields[] = {
    {"Id", FieldInfo::Int32},         {"Name", FieldInfo::Character, 52},       {"PartnerId", FieldInfo::Int32},
    {"LocationId", FieldInfo::Int32}, {"NodeFullTr", FieldInfo::Character, 52}, {"NodeEmptTr", FieldInfo::Character, 52},
};

// Built once as a function-local static; the setup callback adds the three tags that the lookups
// and walks below select by name.
const TableStructure& StorageStructure() {
    static const StaticTableStructure structure(kStorageFields, std::size(kStorageFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        // Partner first, then location: EnumerateStorages seeks a partner's key here and relies on
        // that partner's records lying together.
        auto byLocation = std::make_shared<IndexInfo>("PtnLoc_tag", IIndexInfo::SkipDeleted);
        byLocation->AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
        byLocation->AddItem("LocationId", IndexInfo::None, -1, 10, 1);
        s.AddIndex(byLocation);
        // Unique over partner and name, so one partner cannot hold two live storages with the same
        // name key; the 50 of the Name item matches the 50 that GetStorageInfoByName passes to
        // ExactTextKey.
        auto byName = std::make_shared<IndexInfo>("PtnNam_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
        byName->AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
        byName->AddItem("Name", IndexInfo::None, 3, 50, 1);
        s.AddIndex(byName);
    });
    return structure;
}

const TableStructureHistory& StorageHistory() {
    // The history is built once and kept for the program's lifetime; Open hands it to OpenTable
    // for converting older tables.
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        // The same version text ties the record conversion to both field additions below.
        const std::string v1 = "0D1FB0ADB89AD4C756BC";
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                for (const char* name : {"Id", "Name", "PartnerId", "LocationId"}) {
                    to.CopyField(from, name);
                }
                to.SetString("NodeFullTr", "");
                to.SetString("NodeEmptTr", "");
            },
            v1);
        // With no earlier field given, each trigger is recorded as a field that appears in version
        // v1.
        built->AddFieldChange(std::nullopt, FieldInfo("NodeFullTr", FieldInfo::Character, 52), v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("NodeEmptTr", FieldInfo::Character, 52), v1, "");
        return built;
    }();
    return *history;
}

void ReadStorageRecord(ICodeBaseTable& table, StorageInfo& storage) {
    storage.Id = table.GetInt32(0);
    // An empty stored name fails here with the text type's own error.
    storage.Name = OptionalNonEmptyString(table.GetString(1));
    storage.PartnerId = table.GetInt32(2);
    storage.LocationId = table.GetInt32(3);
    storage.NodeFullTrigger = table.GetString(4);
    storage.NodeEmptierTrigger = table.GetString(5);
}

// With writeAll, absent members are written as 0 or empty; without it they are left as stored,
// which is how ModifyStorage applies only the changed members. For example, changes holding only
// LocationId 5 set column 3 to 5 and touch nothing else. Column 0 (Id) is never written here.
void WriteStorageRecord(ICodeBaseTable& table, const StorageInfo& storage, bool writeAll) {
    WriteOptionalTextField(table, 1, storage.Name, writeAll);
    if (storage.PartnerId.IsPresent() || writeAll) {
        table.SetInt32(2, storage.PartnerId.IsPresent() ? storage.PartnerId.Value() : 0);
    }
    if (storage.LocationId.IsPresent() || writeAll) {
        table.SetInt32(3, storage.LocationId.IsPresent() ? storage.LocationId.Value() : 0);
    }
    SetOptionalTextField(table, 4, storage.NodeFullTrigger, writeAll);
    SetOptionalTextField(table, 5, storage.NodeEmptierTrigger, writeAll);
}

}  // namespace

// m_table is created inside *m_environment, so m_environment must be declared, and thus
// initialized, before m_table.
StoragePersistencyCodeBase::StoragePersistencyCodeBase(const CodeBaseTableFactory& factory, bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "storage")),
      m_flushAfterEachChange(flushAfterEachChange) {}

StoragePersistencyCodeBase::~StoragePersistencyCodeBase() {
    // The table is released before the environment it was created in is destroyed.
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void StoragePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    // Only Open checks the creator thread; the history argument is ignored in favour of
    // StorageHistory.
    QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
    RunPersistencyOperation([&] { m_table->OpenTable(StorageStructure(), StorageHistory()); });
}

void StoragePersistencyCodeBase::EnsureOpen() {
    // Opens with the current structure and no history, so no conversion takes place here.
    m_table->OpenTable(StorageStructure(), CodeBaseOpenMode::ReadWrite);
}

void StoragePersistencyCodeBase::SeekStorage(int32_t id) {
    // Leaves the table positioned on the found record, which the following read, modify or delete
    // then acts on.
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Storage #" << id << " not found in the database.");
    }
}

int32_t StoragePersistencyCodeBase::AddStorage(const StorageInfo& storage) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The new Id is taken before the append begins; this append always flushes, whatever
        // m_flushAfterEachChange says.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        // Set here because WriteStorageRecord never writes Id.
        m_table->SetInt32(0, id);
        WriteStorageRecord(*m_table, storage, true);
        append->Commit();
        return id;
    });
}

void StoragePersistencyCodeBase::RemoveStorage(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // Seeking first makes a missing id throw not-found instead of deleting whatever record the
        // table stands on.
        SeekStorage(id);
        m_table->Delete(TableEditOptions{id, m_flushAfterEachChange})->Commit();
    });
}

void StoragePersistencyCodeBase::ModifyStorage(int32_t id, const StorageInfo& changes) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        SeekStorage(id);
        // Only present members of changes are written, since writeAll is false.
        auto modify = m_table->Modify(TableEditOptions{id, m_flushAfterEachChange});
        WriteStorageRecord(*m_table, changes, false);
        modify->Commit();
    });
}

StorageInfo StoragePersistencyCodeBase::GetStorageInfo(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        SeekStorage(id);
        StorageInfo storage;
        ReadStorageRecord(*m_table, storage);
        return storage;
    });
}

StorageInfo StoragePersistencyCodeBase::GetStorageInfoByName(int32_t partnerId, const std::string& name) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        m_table->SelectTag("PtnNam_tag");
        // The key is the partner followed by the name at the tag's text width; only an exact match
        // counts.
        if (!m_table->SeekExact(ExactTextKey(*m_table, partnerId, name, 50))) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Storage " << name << " for partner " << partnerId
                                                          << " not found in the database.");
        }
        StorageInfo storage;
        ReadStorageRecord(*m_table, storage);
        return storage;
    });
}

IStoragePersistency::StorageIterator StoragePersistencyCodeBase::EnumerateStorages(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The walk starts at the partner's key on PtnLoc_tag and ends at the first record of
        // another partner. For partner 7, records of 7 are yielded in location order and the first
        // record of partner 8 stops it.
        return MakeCursorEnumerator<StorageInfo>(
            m_table, "PtnLoc_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)), kForwardExactCursor,
            ReadStorageRecord, [partnerId](ICodeBaseTable&, const StorageInfo& storage) {
                return storage.PartnerId.IsPresent() && storage.PartnerId.Value() == partnerId ? CursorVerdict::Yield
                                                                                                : CursorVerdict::Stop;
            });
    });
}

IStoragePersistency::StorageIterator StoragePersistencyCodeBase::EnumerateAllStorages() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // An empty key starts at the beginning of Id_tag and no verdict is given, so every storage
        // is read in Id order.
        return MakeCursorEnumerator<StorageInfo>(m_table, "Id_tag", "", kForwardExactCursor, ReadStorageRecord);
    });
}

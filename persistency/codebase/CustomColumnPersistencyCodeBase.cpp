/*
 * Stores partners' custom columns in one table and each account's values for them in a second
 * table, keyed by account token. Every public method runs its body through RunPersistencyOperation
 * under the environment's mutex, and opens the tables it needs before using them. Only Open opens
 * the value table with its structure history, so an older value file is converted there. Removing
 * a column first deletes its values. An update merges into the records an account already has.
 */
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/CustomColumnValueGroups.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/NumberingConverter.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Field order fixes the positions the read and write helpers use: Id 0, PartnerId 1, ValueType 2,
// Name 3.
const FieldInfo kCustomColumnFields[] = {{"Id", FieldInfo::Int32},
                                         {"PartnerId", FieldInfo::Int32},
                                         {"ValueType", FieldInfo::Int32},
                                         {"Name", FieldInfo::Character, 202}};
// The value code below reads and writes by these positions: Id 0, Token 1, ColumnId 2, Value 3.
const FieldInfo kCustomColumnValueFields[] = {{"Id", FieldInfo::Int32},
                                              {"Token", FieldInfo::Character, 52},
                                              {"ColumnId", FieldInfo::Int32},
                                              {"Value", FieldInfo::Memo}};

// Built once on first call and shared by every instance; Id_tag serves seeks by id and PrtnId_tag
// the per-partner walks.
const TableStructure& CustomColumnStructure() {
    static const StaticTableStructure structure(
        kCustomColumnFields, std::size(kCustomColumnFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "PrtnId_tag", "PartnerId", 1);
        });
    return structure;
}

const TableStructure& CustomColumnValueStructure() {
    static const StaticTableStructure structure(
        kCustomColumnValueFields, std::size(kCustomColumnValueFields), [](TableStructure& s) {
            // Tkn_tag gathers an account's values; ColId_tag finds every value of one column when
            // that column is removed.
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSubstringIndex(s, "Tkn_tag", "Token", 1, 50);
            AddSingleFieldIndex(s, "ColId_tag", "ColumnId", 1);
        });
    return structure;
}

// The older value layout had no Id: each converted file numbers its
// records from 1 in the order the conversion visits them.
const TableStructureHistory& CustomColumnValueHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "5CD4A8988F96A1A18F17";
        // Token, ColumnId and the memo Value are carried over unchanged; only Id comes from the
        // running number.
        h.AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                         to.SetInt32("Id", number);
                         to.CopyField(from, "Token");
                         to.CopyField(from, "ColumnId");
                         to.CopyMemoField(from, "Value");
                     }),
                     v0);
        h.AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v0, "Token");
        return h;
    }();
    return history;
}

// Reads the current record by field position, so the caller must first position the table by a
// seek or a cursor step.
void ReadCustomColumnRecord(ICodeBaseTable& table, CustomColumnInfo& column) {
    column.Id = table.GetInt32(0);
    column.PartnerId = table.GetInt32(1);
    column.ValueType = table.GetInt32(2);
    column.Name = OptionalNonEmptyString(table.GetText(3));
}

// On insert every field is written, with absent values becoming 0 or the text of an empty
// OptionalNonEmptyString. On modify only present fields are written, so a modify carrying only
// Name leaves PartnerId and ValueType as stored. Field 0, the Id, is never written here;
// AddCustomColumn sets it itself.
void WriteCustomColumnRecord(ICodeBaseTable& table, const CustomColumnInfo& column, bool insert) {
    if (insert || column.PartnerId.IsPresent()) {
        table.SetInt32(1, column.PartnerId.IsPresent() ? column.PartnerId.Value() : 0);
    }
    if (insert || column.ValueType.IsPresent()) {
        table.SetInt32(2, column.ValueType.IsPresent() ? column.ValueType.Value() : 0);
    }
    if (insert || column.Name.IsPresent()) {
        table.SetText(3, column.Name.IsPresent() ? column.Name.Value().Get() : OptionalNonEmptyString().Get());
    }
}

// The Ids of the value records whose key in the tag is `key`; `belongs`
// ends the run (a key also matches longer keys it begins).
std::vector<int32_t> CollectCustomColumnValueIds(const std::shared_ptr<CodeBaseTable>& table, const char* tag,
                                                 const std::string& key,
                                                 const std::function<bool(ICodeBaseTable&)>& belongs) {
    // All ids are collected before any deletion, so each deletion later finds its record through
    // Id_tag instead of depending on this cursor's position.
    std::vector<int32_t> ids;
    CodeBaseTableCursor cursor(table, tag, key, kForwardExactCursor);
    while (cursor.Next() && belongs(*table)) {
        ids.push_back(table->GetInt32(0));
    }
    return ids;
}

void DeleteCustomColumnValues(CodeBaseTable& table, const std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        if (SeekInteger(table, "Id_tag", id)) {
            auto erase = table.BeginDelete(TableRecordRef{id, true});
            erase->Commit();
        }
    }
}

}  // namespace

// Members initialize in declaration order, so the environment exists before both tables are
// created in it.
CustomColumnPersistencyCodeBase::CustomColumnPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_columns(factory.CreateTable(*m_environment, "custom_column")),
      m_values(factory.CreateTable(*m_environment, "custom_column_value")) {}

CustomColumnPersistencyCodeBase::~CustomColumnPersistencyCodeBase() {
    // The tables are released before the environment they were created in is destroyed.
    m_values.reset();
    m_columns.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void CustomColumnPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureColumnsOpen();
        // Only here does the value table open with its history. EnsureValuesOpen passes just the
        // read-write mode.
        m_values->OpenTable(CustomColumnValueStructure(), CustomColumnValueHistory());
    });
}

void CustomColumnPersistencyCodeBase::EnsureColumnsOpen() {
    m_columns->OpenTable(CustomColumnStructure(), CodeBaseOpenMode::ReadWrite);
}

void CustomColumnPersistencyCodeBase::EnsureValuesOpen() {
    m_values->OpenTable(CustomColumnValueStructure(), CodeBaseOpenMode::ReadWrite);
}

void CustomColumnPersistencyCodeBase::SeekColumnOrFail(int32_t id) {
    if (!SeekInteger(*m_columns, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Custom column #" << id << " not found in the database");
    }
}

// Compares the name with every column EnumerateCustomColumns yields for partnerId; a partnerId of
// 0 yields all columns, so the name must then differ from every column's. The nested enumeration
// takes the environment's mutex again inside the caller's lock.
void CustomColumnPersistencyCodeBase::CheckNameIsFree(const CustomColumnInfo& column, int32_t partnerId,
                                                      int32_t self) {
    const std::string& name = column.Name.IsPresent() ? column.Name.Value().Get() : OptionalNonEmptyString().Get();
    auto columns = EnumerateCustomColumns(partnerId);
    CustomColumnInfo other;
    while (columns->Next(other)) {
        if (other.Id.Value() != self && other.Name.Value() == name) {
            ThrowDatabaseUniqueConstraintViolation(MessageStream() << "Custom column '" << name << "' already exists.");
        }
    }
}

int32_t CustomColumnPersistencyCodeBase::AddCustomColumn(const CustomColumnInfo& column) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // The name check runs before the append, so a duplicate throws with nothing written.
        CheckNameIsFree(column, column.PartnerId.IsPresent() ? column.PartnerId.Value() : 0, 0);
        EnsureColumnsOpen();
        const int32_t id = m_columns->GetNextId(0);
        auto append = m_columns->BeginAppend(TableRecordRef{id, true});
        m_columns->SetInt32(0, id);
        WriteCustomColumnRecord(*m_columns, column, true);
        append->Commit();
        return id;
    });
}

CustomColumnInfo CustomColumnPersistencyCodeBase::GetCustomColumnInfoById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureColumnsOpen();
        SeekColumnOrFail(id);
        CustomColumnInfo column;
        ReadCustomColumnRecord(*m_columns, column);
        return column;
    });
}

void CustomColumnPersistencyCodeBase::ModifyCustomColumn(const CustomColumnInfo& column) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // An absent Id becomes 0 and goes through the same seek, so it fails unless a column with
        // Id 0 exists.
        const int32_t id = column.Id.IsPresent() ? column.Id.Value() : 0;
        // The column keeps its own name: only another column's name clashes.
        CheckNameIsFree(column, column.PartnerId.IsPresent() ? column.PartnerId.Value() : 0, id);
        EnsureColumnsOpen();
        SeekColumnOrFail(id);
        auto modify = m_columns->BeginModify(TableRecordRef{id, true});
        WriteCustomColumnRecord(*m_columns, column, false);
        modify->Commit();
    });
}

void CustomColumnPersistencyCodeBase::RemoveCustomColumn(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // An unknown column leaves every value as it was.
        EnsureColumnsOpen();
        SeekColumnOrFail(id);
        // Finds every value whose ColumnId is id through ColId_tag; the predicate ends the walk at
        // the first record of another column.
        EnsureValuesOpen();
        DeleteCustomColumnValues(
            *m_values, CollectCustomColumnValueIds(m_values, "ColId_tag",
                                                   GetSearchKeyText(MakeIntegerSearchKey(*m_values, id)),
                                                   [id](ICodeBaseTable& t) { return t.GetInt32(2) == id; }));
        m_values->Flush();
        SeekColumnOrFail(id);
        auto erase = m_columns->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
    });
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> CustomColumnPersistencyCodeBase::EnumerateCustomColumns(
    int32_t partnerId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureColumnsOpen();
        std::string key;
        CodeBaseCursorEnumerator<CustomColumnInfo>::Judge judge;
        // For a partner, the cursor starts at that partner's key and the judge stops at the first
        // column of another partner. With 0, the key is empty and no judge is set, so every column
        // is yielded in PrtnId_tag order.
        if (partnerId != 0) {
            key = GetSearchKeyText(MakeIntegerSearchKey(*m_columns, partnerId));
            judge = [partnerId](ICodeBaseTable&, const CustomColumnInfo& column) {
                return column.PartnerId.Value() == partnerId ? CursorVerdict::Yield : CursorVerdict::Stop;
            };
        }
        // The lock_guard above is released once this returns, so the wrapper takes the
        // environment's mutex again for each step.
        return MakeLockingEnumerator<CustomColumnInfo>(
            MakeCursorEnumerator<CustomColumnInfo>(m_columns, "PrtnId_tag", key, kForwardExactCursor,
                                                   ReadCustomColumnRecord, judge),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> CustomColumnPersistencyCodeBase::EnumerateAllCustomColumns() {
    return EnumerateCustomColumns(0);
}

CustomColumnValues CustomColumnPersistencyCodeBase::GetAccountCustomColumnValues(const std::string& token) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureValuesOpen();
        CustomColumnValues values;
        // An empty expected token would make the group walk accept whatever account comes first,
        // so an empty token returns no values instead.
        if (token.empty()) {
            return values;
        }
        CustomColumnValueGroups groups(m_values, token);
        std::string found;
        // Only the first group is read. For an unknown token, Next finds no matching group,
        // returns false and leaves values empty.
        groups.Next(found, values);
        return values;
    });
}

std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>>
CustomColumnPersistencyCodeBase::EnumerateAccountCustomColumnValues() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureValuesOpen();
        // The empty expected token makes the walk yield every account in token order, one group
        // per step.
        return std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>>(
            std::make_unique<LockingPairEnumerator<std::string, CustomColumnValues>>(
                std::make_unique<CustomColumnValueGroups>(m_values, ""), m_environment->GetContext()));
    });
}

void CustomColumnPersistencyCodeBase::UpdateAccountCustomColumnValues(const std::string& token,
                                                                      const CustomColumnValues& values) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureValuesOpen();
        // pending holds the values still to be written; each one matched to an existing record
        // leaves it.
        CustomColumnValues pending = values;
        const auto ids = CollectCustomColumnValueIds(m_values, "Tkn_tag", token, [&token](ICodeBaseTable& t) {
            return t.GetText(1) == token;
        });
        // Example: stored {5:"a", 7:"b"} with values {7:"c", 9:"d"} rewrites the column 7 record
        // to "c", appends a record for 9 and leaves 5 as it was. When the token has two records of
        // one column, only the first is rewritten, because the entry has left pending by the
        // second.
        for (int32_t id : ids) {
            if (!SeekInteger(*m_values, "Id_tag", id)) continue;
            const auto entry = pending.find(m_values->GetInt32(2));
            if (entry == pending.end()) continue;
            auto modify = m_values->BeginModify(TableRecordRef{id, true});
            m_values->SetMemoValue(3, entry->second);
            modify->Commit();
            pending.erase(entry);
        }
        for (const auto& [columnId, value] : pending) {
            // Each remaining value gets a fresh Id and a new record carrying the token and column.
            const int32_t id = m_values->GetNextId(0);
            auto append = m_values->BeginAppend(TableRecordRef{id, true});
            m_values->SetInt32(0, id);
            m_values->SetText(1, token);
            m_values->SetInt32(2, columnId);
            m_values->SetMemoValue(3, value);
            append->Commit();
        }
    });
}

void CustomColumnPersistencyCodeBase::RemoveAccountCustomColumnValues(const std::string& token) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureValuesOpen();
        // Every record of the token is deleted; an unknown token finds no ids and changes nothing.
        DeleteCustomColumnValues(*m_values,
                                 CollectCustomColumnValueIds(m_values, "Tkn_tag", token, [&token](ICodeBaseTable& t) {
                                     return t.GetText(1) == token;
                                 }));
    });
}

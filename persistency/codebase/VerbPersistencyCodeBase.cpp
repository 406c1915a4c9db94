/*
 * Stores download-link verbs as ShortLinkInfo records in the table "verb", each member at a fixed
 * field position from kVerbFields. Each table operation runs its work inside
 * RunPersistencyOperation and first calls EnsureOpen, which opens the table with the current
 * structure for reading and writing. Open does only that, after asserting it runs on the creator
 * thread, and ignores the history it is given. Adding takes the next Id and writes every member,
 * while modifying seeks the record by Id_tag and writes only the present members. Lookups go
 * through Value_tag by exact text, Timestamp_tag for the oldest verb and Id_tag for enumeration.
 */
#include "persistency/codebase/VerbPersistencyCodeBase.h"

#include <iterator>

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/ExactTextKeys.h"
#include "persistency/codebase/OptionalFieldWriters.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The order of this array gives the field numbers the reader and writer use: 0 is Id, 1 Value, 5
// Timestamp, 7 Banned.
const FieldInfo kVerbFields[] = {
    {"Id", FieldInfo::Int32},        {"Value", FieldInfo::Character, 50},  {"AccountId", FieldInfo::Int32},
    {"OsName", FieldInfo::Character, 50}, {"OsType", FieldInfo::Character, 50}, {"Timestamp", FieldInfo::Int32},
    {"Pin", FieldInfo::Int32},       {"Banned", FieldInfo::Int32},
};

const TableStructure& VerbStructure() {
    static const StaticTableStructure structure(kVerbFields, std::size(kVerbFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSubstringIndex(s, "Value_tag", "Value", 2, 50);
        AddSingleFieldIndex(s, "Timestamp_tag", "Timestamp", 1);
    });
    return structure;
}

// Reads all eight fields, so every member comes back present; Banned is true for any nonzero
// stored value.
void ReadVerbRecord(ICodeBaseTable& table, ShortLinkInfo& link) {
    link.Id = table.GetInt32(0);
    link.Value = table.GetString(1);
    link.AccountId = table.GetInt32(2);
    link.OsName = table.GetString(3);
    link.OsType = table.GetString(4);
    link.Timestamp = UnixTime::FromSeconds(table.GetInt32(5));
    link.Pin = table.GetInt32(6);
    link.Banned = table.GetInt32(7) != 0;
}

// A present member has its value written; an absent one with writeAll gets 0; an absent one
// without writeAll leaves the stored field as it was, so a partial modify keeps, for example, the
// old Pin.
void WriteVerbNumber(ICodeBaseTable& table, int position, const OptionalValue<int32_t>& member, bool writeAll) {
    if (member.IsPresent() || writeAll) {
        table.SetInt32(position, member.IsPresent() ? member.Value() : 0);
    }
}

// Never touches position 0: AddDownloadLink sets the Id before this call, and it stays fixed under
// modification.
void WriteVerbRecord(ICodeBaseTable& table, const ShortLinkInfo& link, bool writeAll) {
    SetOptionalTextField(table, 1, link.Value, writeAll);
    WriteVerbNumber(table, 2, link.AccountId, writeAll);
    SetOptionalTextField(table, 3, link.OsName, writeAll);
    SetOptionalTextField(table, 4, link.OsType, writeAll);
    if (link.Timestamp.IsPresent() || writeAll) {
        SetInt32Time(table, 5, link.Timestamp.IsPresent() ? link.Timestamp.Value().Seconds() : 0);
    }
    WriteVerbNumber(table, 6, link.Pin, writeAll);
    // An absent flag under writeAll stores 0, the same as false.
    if (link.Banned.IsPresent() || writeAll) {
        table.SetInt32(7, link.Banned.IsPresent() && link.Banned.Value() ? 1 : 0);
    }
}

}  // namespace

VerbPersistencyCodeBase::VerbPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()), m_table(factory.CreateTable(*m_environment, "verb")) {}

// The table is released before the environment it was created in is destroyed.
VerbPersistencyCodeBase::~VerbPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void VerbPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(VerbStructure(), CodeBaseOpenMode::ReadWrite);
}

void VerbPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
    RunPersistencyOperation([&] { EnsureOpen(); });
}

int32_t VerbPersistencyCodeBase::AddDownloadLink(const std::string& verb) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        ShortLinkInfo link;
        link.Value = verb;
        // A fresh link carries only Value, so writeAll stores 0 in AccountId, Pin, Banned and
        // Timestamp; a Timestamp of 0 puts the new verb at the front of Timestamp_tag.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        WriteVerbRecord(*m_table, link, true);
        append->Commit();
        return id;
    });
}

void VerbPersistencyCodeBase::ModifyDownloadLink(const ShortLinkInfo& link) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // An absent Id is searched as 0; when the seek fails, nothing is written and the not-found
        // error is thrown.
        const int32_t id = link.Id.IsPresent() ? link.Id.Value() : 0;
        if (!SeekInteger(*m_table, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "DownloadLinkInfo #" << id << " not found in the database.");
        }
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteVerbRecord(*m_table, link, false);
        modify->Commit();
    });
}

ShortLinkInfo VerbPersistencyCodeBase::GetDownloadLinkByVerb(const std::string& verb) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        m_table->SelectTag("Value_tag");
        // The key is built for the 50-character width of the Value field.
        if (!m_table->SeekExact(ExactTextKey(*m_table, std::nullopt, verb, 50))) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Verb with value '" << verb << "' not found in the database.");
        }
        ShortLinkInfo link;
        ReadVerbRecord(*m_table, link);
        return link;
    });
}

ShortLinkInfo VerbPersistencyCodeBase::GetUnusedDownloadLink(const UnixTime& now) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The tag ascends by creation time: the first record at or after 0
        // is the oldest, and when it is too young every later one is too.
        m_table->SelectTag("Timestamp_tag");
        if (m_table->Seek(MakeIntegerSearchKey(*m_table, 0)) != CodeBaseSeekNotFound) {
            ShortLinkInfo link;
            ReadVerbRecord(*m_table, link);
            // Old enough means created more than kReservationSeconds before now; a verb exactly at
            // that age is still held back.
            if (link.Timestamp.Value() < now - Fraction(ShortLinkInfo::kReservationSeconds, 1)) {
                return link;
            }
        }
        ThrowEntityNotFoundInCodeBase(MessageStream() << "No unused verbs found in the database.");
    });
}

std::unique_ptr<IForwardIterator<ShortLinkInfo>> VerbPersistencyCodeBase::EnumerateDownloadLinks() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The enumerator gets the shared table and reads each record with ReadVerbRecord, starting
        // at the first Id_tag entry because the key is empty.
        return MakeCursorEnumerator<ShortLinkInfo>(m_table, "Id_tag", "", kForwardExactCursor, ReadVerbRecord);
    });
}

/*
 * Keeps each partner as a chain of full records in the "partner" table: adding, changing or
 * removing a partner appends a version, and reads pick the record whose Actual says it is current,
 * or the newest one at or before a time. Public operations run inside RunPersistencyOperation,
 * take the environment mutex and open the partner, memo and property tables first; memo texts and
 * the property registry go through PartnerMemoStore. Changes go through ReplaceCurrentVersion,
 * which marks the old version before appending its successor, and Open uses that mark in
 * RepairInterruptedChanges to finish or undo a change that stopped halfway.
 */
#include "persistency/codebase/PartnerPersistencyCodeBase.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <mutex>
#include <sstream>

#include "codebase/SearchKey.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/TimeAndQuoting.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PartnerRecordIo.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Class name passed to ThrowNotOffered, so the message of an operation that is not offered names
// this class.
const char kPartnerPersistencyClass[] = "PartnerPersistencyCodeBaseToBeInherited";
// Checked by CheckPartnerNameLength; GetPartnerInfoByName builds its Name_tag key with the same
// width of 100.
constexpr size_t kPartnerNameMaximum = 100;

// ModUserId of a version whose successor is being appended: set together
// with Actual 0 and cleared once the successor is there, so that Open can
// tell a change cut short from a partner that simply has no current
// version (as converted removed partners of the oldest layout have).
constexpr int32_t kSupersedingMarker = -1;

// Only a name that is present, specified and longer than the maximum throws; an absent or
// unspecified name passes. Callers run it before taking the mutex.
void CheckPartnerNameLength(const PartnerInfo& partner) {
    if (partner.Name.IsPresent() && partner.Name.Value().IsSpecified() &&
        partner.Name.Value().Get().size() > kPartnerNameMaximum) {
        throw DatabaseLogicalException("Maximum partner name length is " + std::to_string(kPartnerNameMaximum) +
                                       " symbols.");
    }
}

// A random boost UUID in its 36-character text form, which fits the width of 50 used for uid keys
// below.
std::string NewPartnerUid() {
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}

// Key text for integer tags such as Id_tag and ParIdId_tg.
std::string PartnerIdKey(const ICodeBaseTable& table, int32_t id) {
    return GetSearchKeyText(MakeIntegerSearchKey(table, id));
}

// length is the key width of the tag being searched: 100 for Name_tag and 50 for UidAc_tag in the
// lookups below.
std::string PartnerTextKey(const ICodeBaseTable& table, const std::string& text, size_t length) {
    SearchKey key = MakeSearchKey(table);
    AppendTextToSearchKey(key, text, length);
    return GetSearchKeyText(key);
}

}  // namespace

// Members are initialized in declaration order, so m_environment exists before any table is
// created in it, and the memo store gets tables that already exist. The tables are only created
// here; Open and EnsurePartnerTablesOpen open them.
PartnerPersistencyCodeBaseToBeInherited::PartnerPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory,
                                                                                 bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_stateChangeTable(factory.CreateTable(*m_environment, kPartnerStateChangeTableName)),
      m_partnerTable(factory.CreateTable(*m_environment, kPartnerTableName)),
      m_memoTable(factory.CreateTable(*m_environment, kPartnerMemoTableName)),
      m_propertyTable(factory.CreateTable(*m_environment, kPartnerPropertyTableName)),
      m_memo(std::make_shared<PartnerMemoStore>(m_memoTable, m_propertyTable)),
      m_flushAfterEachChange(flushAfterEachChange) {}

// Release order matters: the history, the memo store and every table are dropped before the
// environment they were created in is destroyed.
PartnerPersistencyCodeBaseToBeInherited::~PartnerPersistencyCodeBaseToBeInherited() {
    m_history.reset();
    m_memo.reset();
    m_propertyTable.reset();
    m_memoTable.reset();
    m_partnerTable.reset();
    m_stateChangeTable.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Runs at the start of each operation that reads or writes partners. The state-change table is
// left out because only Open and the conversion use it.
void PartnerPersistencyCodeBaseToBeInherited::EnsurePartnerTablesOpen() {
    m_partnerTable->OpenTable(PartnerTableStructure(), CodeBaseOpenMode::ReadWrite);
    m_memoTable->OpenTable(PartnerMemoTableStructure(), CodeBaseOpenMode::ReadWrite);
    m_propertyTable->OpenTable(PartnerPropertyTableStructure(), CodeBaseOpenMode::ReadWrite);
}

// The memo table and the registry are loaded before "partner" is opened, because opening it with
// m_history may run the conversion steps, and those read property names. After the repair the
// registry is loaded again so it holds whatever the conversion and repair wrote.
void PartnerPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> history) {
    RunPersistencyOperation([&] {
        // Open must come from the thread that created the object.
        QUINDLE_ASSERT(m_threadGuard.UsedFromCreatorThread());
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        if (history) {
            m_stateChangeTable->OpenTable(PartnerStateChangeTableStructure(), *history);
        } else {
            m_stateChangeTable->OpenTable(PartnerStateChangeTableStructure(), CodeBaseOpenMode::ReadWrite);
        }
        m_memoTable->OpenTable(PartnerMemoTableStructure(), CodeBaseOpenMode::ReadWrite);
        // The property names are needed by the conversion of the oldest layout.
        m_memo->LoadRegistry();
        // Built once: a second Open must not register the steps again.
        if (!m_history) {
            m_history = BuildPartnerTableHistory(*this);
        }
        m_partnerTable->OpenTable(PartnerTableStructure(), *m_history);
        RepairInterruptedChanges();
        m_memo->LoadRegistry();
    });
}

// --- Not offered --------------------------------------------------------------

void PartnerPersistencyCodeBaseToBeInherited::AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings&) {
    // The three automatic-deployment calls throw at once; they never read or write any table.
    throw NotImplementedException("");
}

void PartnerPersistencyCodeBaseToBeInherited::ModifyAutoDeploymentPartnerSettings(
    const AutoDeploymentPartnerSettings&) {
    throw NotImplementedException("");
}

bool PartnerPersistencyCodeBaseToBeInherited::FindAutoDeploymentPartnerSettings(int32_t,
                                                                                AutoDeploymentPartnerSettings&) {
    throw NotImplementedException("");
}

void PartnerPersistencyCodeBaseToBeInherited::UndeletePartner(int32_t /*id*/) {
    // Throws through ThrowNotOffered with this class and method name; no version is written.
    ThrowNotOffered(kPartnerPersistencyClass, "UndeletePartner");
}

// --- Versions -----------------------------------------------------------------

int32_t PartnerPersistencyCodeBaseToBeInherited::WriteVersion(VersionKind kind, const PartnerInfo& base,
                                                              const OptionalValue<UnixTime>& time, int32_t memoId,
                                                              bool flush, const PartnerInfo* overlay) {
    // Appends one record: a new record id from GetNextId, Actual Removal for removals and Current
    // otherwise, Timestamp 0 when no time is given, and ModUserId 0, so the new record never
    // carries the marker. The overlay is written after base, so any field it writes replaces the
    // one base wrote. Returns the record id, not the partner id.
    CodeBaseTable& table = *m_partnerTable;
    const int32_t id = table.GetNextId(PartnerField::Id);
    auto append = table.Append(TableEditOptions{id, flush});
    StartWithEmptyTexts(table, PartnerTableStructure());
    table.SetInt32(PartnerField::Id, id);
    table.SetInt32(PartnerField::Actual,
                   kind == VersionKind::Removal ? PartnerVersionState::Removal : PartnerVersionState::Current);
    SetInt32Time(table, PartnerField::Timestamp, time.IsPresent() ? time.Value().Seconds() : 0);
    table.SetInt32(PartnerField::ModUserId, 0);
    WritePartnerMembers(table, base, true);
    if (kind == VersionKind::Modification && overlay != nullptr) {
        WritePartnerMembers(table, *overlay, false);
    }
    table.SetInt32(PartnerField::MemoId, memoId);
    append->Commit();
    return id;
}

// Finds the record through Id_tag and throws when it is missing. Each state change is flushed at
// once, whatever m_flushAfterEachChange says, so the marker is on disk before the successor is
// appended.
void PartnerPersistencyCodeBaseToBeInherited::SetVersionState(int32_t recordId, int32_t actual, int32_t marker) {
    CodeBaseTable& table = *m_partnerTable;
    if (!SeekInteger(table, "Id_tag", recordId)) {
        throw DatabaseLogicalException("Partner version #" + std::to_string(recordId) + " is gone.");
    }
    auto modify = table.Modify(TableEditOptions{recordId, true});
    table.SetInt32(PartnerField::Actual, actual);
    table.SetInt32(PartnerField::ModUserId, marker);
    modify->Commit();
}

// The table must stand on the current version. Example: partner 5 is current in record #12. #12
// becomes Superseded with ModUserId -1, #13 is appended as the new version, then #12 keeps
// Superseded with ModUserId 0. If the append throws, #12 is made Current again with marker 0 and
// the original exception is rethrown. If that restore also fails, the error is logged and #12
// keeps its marker for the next Open.
void PartnerPersistencyCodeBaseToBeInherited::ReplaceCurrentVersion(VersionKind kind, const PartnerInfo& base,
                                                                    const OptionalValue<UnixTime>& time,
                                                                    int32_t memoId, const PartnerInfo* overlay) {
    const int32_t previous = m_partnerTable->GetInt32(PartnerField::Id);
    // Only one version of a partner may be current (its uid is unique among
    // them), so the old one steps back before the new one is appended.
    SetVersionState(previous, PartnerVersionState::Superseded, kSupersedingMarker);
    try {
        WriteVersion(kind, base, time, memoId, m_flushAfterEachChange, overlay);
    } catch (...) {
        try {
            SetVersionState(previous, PartnerVersionState::Current, 0);
        } catch (const std::exception& e) {
            LogRecordStart(LogLevel::Error) << "Partner #" << base.Id.Value()
                                            << " could not be made current again after a failed change: "
                                            << e.what() << ". The next Open repairs it.";
        }
        throw;
    }
    SetVersionState(previous, PartnerVersionState::Superseded, 0);
}

// Marked records are collected in a first scan. Marking is done afterwards, because
// SetVersionState seeks through Id_tag and would move the table away from the scan's position.
// Records with the deletion mark are ignored.
void PartnerPersistencyCodeBaseToBeInherited::RepairInterruptedChanges() {
    CodeBaseTable& table = *m_partnerTable;
    std::vector<std::pair<int32_t, int32_t>> marked;  // record id, partner id
    table.SelectTag("");
    for (bool more = table.Top(); more; more = table.Skip(1)) {
        if (!table.IsDeleted() && table.GetInt32(PartnerField::ModUserId) == kSupersedingMarker) {
            marked.emplace_back(table.GetInt32(PartnerField::Id), table.GetInt32(PartnerField::PartnerId));
        }
    }
    for (const auto& [recordId, partnerId] : marked) {
        // The newest version of the partner comes first on ParIdId_tg.
        table.SelectTag("ParIdId_tg");
        // A successor exists when the newest record of the partner is not the marked one. Example:
        // #12 of partner 5 is marked. If #13 of partner 5 was written, #12 only loses its marker.
        // If #12 is still the newest, the change never landed and #12 is made current again.
        const bool successorWritten =
            table.SeekExact(PartnerIdKey(table, partnerId)) && table.GetInt32(PartnerField::Id) != recordId;
        if (successorWritten) {
            SetVersionState(recordId, PartnerVersionState::Superseded, 0);
        } else {
            LogRecordStart(LogLevel::Warning) << "Partner #" << partnerId
                                              << " lost its current version to an interrupted change; version #"
                                              << recordId << " is current again.";
            SetVersionState(recordId, PartnerVersionState::Current, 0);
        }
    }
}

// --- Adding and finding ---------------------------------------------------------

int32_t PartnerPersistencyCodeBaseToBeInherited::AddPartner(const PartnerInfo& partner,
                                                            const OptionalValue<UnixTime>& time) {
    // Only current versions count for the name check, so a removed partner's name can be used
    // again. GetPartnerInfoByName takes the same mutex again while this call holds it.
    return RunPersistencyOperation([&] {
        CheckPartnerNameLength(partner);
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        const std::string& name = GetText(partner.Name);
        try {
            GetPartnerInfoByName(name);
            throw DatabaseUniqueConstraintViolationException("Partner '" + name + "' already exists.");
        } catch (const DatabaseEntityNotFoundException&) {
        }
        // The largest id of any version (removed partners' included) + 1.
        const int32_t id = m_partnerTable->GetNextId(PartnerField::PartnerId);
        PartnerInfo stored = partner;
        stored.Id = id;
        if (!stored.CreationTime.IsPresent()) {
            stored.CreationTime = time;
        }
        if (!stored.Uid.IsPresent()) {
            stored.Uid = NewPartnerUid();
        }
        // The memo is written before the version, because the version stores the memo id it gets.
        const int32_t memoId = m_memo->WriteMemo(partner, true, m_flushAfterEachChange);
        WriteVersion(VersionKind::New, stored, time, memoId, m_flushAfterEachChange, nullptr);
        return id;
    });
}

// The cursor visits only records under the exact key, newest first on ParIdId_tg. Versions that
// are not current are skipped. The first record whose full value fails matches ends the search
// with false, even if later records under the same key would match. On success the table stands on
// the found record, and callers read MemoId from it.
bool PartnerPersistencyCodeBaseToBeInherited::FindCurrentVersion(
    const char* tag, const std::string& key, const std::function<bool(const PartnerInfo&)>& matches,
    PartnerInfo& found) {
    CodeBaseTableCursor cursor(m_partnerTable, tag, key, kForwardExactCursor);
    while (cursor.Next()) {
        PartnerInfo version;
        ReadPartnerRecord(*m_partnerTable, version);
        if (!matches(version)) {
            return false;
        }
        if (m_partnerTable->GetInt32(PartnerField::Actual) == PartnerVersionState::Current) {
            found = version;
            return true;
        }
    }
    return false;
}

PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerInfoByName(const std::string& name) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        PartnerInfo partner;
        if (!FindCurrentVersion("Name_tag", PartnerTextKey(*m_partnerTable, name, 100),
                                [&](const PartnerInfo& p) { return p.Name.IsPresent() && p.Name.Value() == name; },
                                partner)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner '" << name << "' not found in the database");
        }
        m_memo->ReadMemo(m_partnerTable->GetInt32(PartnerField::MemoId), partner);
        return partner;
    });
}

PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerInfoById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        PartnerInfo partner;
        if (!FindCurrentVersion("ParIdId_tg", PartnerIdKey(*m_partnerTable, id),
                                [&](const PartnerInfo& p) { return p.Id.IsPresent() && p.Id.Value() == id; },
                                partner)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner #" << id << " not found in the database");
        }
        m_memo->ReadMemo(m_partnerTable->GetInt32(PartnerField::MemoId), partner);
        return partner;
    });
}

PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerInfoByUid(const std::string& uid) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        PartnerInfo partner;
        if (!FindCurrentVersion("UidAc_tag", PartnerTextKey(*m_partnerTable, uid, 50),
                                [&](const PartnerInfo& p) { return p.Uid.IsPresent() && p.Uid.Value() == uid; },
                                partner)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner with uid '" << uid
                                                          << "' not found in the database");
        }
        m_memo->ReadMemo(m_partnerTable->GetInt32(PartnerField::MemoId), partner);
        return partner;
    });
}

// Same lookup as GetPartnerInfoById, but the memo members are not read into the result.
PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerRecordById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        PartnerInfo partner;
        if (!FindCurrentVersion("ParIdId_tg", PartnerIdKey(*m_partnerTable, id),
                                [&](const PartnerInfo& p) { return p.Id.Value() == id; }, partner)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner #" << id << " not found in the database");
        }
        return partner;
    });
}

// Versions come newest first, so the first one stamped at or before the time is the one in force
// then. Its Actual is returned, or -1 when there is none. Versions stamped 0 because no time was
// given count as in force at any time.
int32_t PartnerPersistencyCodeBaseToBeInherited::GetPartnerVersionAtTime(int32_t id, const UnixTime& time,
                                                                         PartnerInfo& partner, int32_t& memoId) {
    CodeBaseTableCursor cursor(m_partnerTable, "ParIdId_tg", PartnerIdKey(*m_partnerTable, id), kForwardExactCursor);
    while (cursor.Next()) {
        if (m_partnerTable->GetInt32(PartnerField::PartnerId) != id) {
            break;
        }
        if (m_partnerTable->GetUnixTime(PartnerField::Timestamp) <= time) {
            ReadPartnerRecord(*m_partnerTable, partner);
            memoId = m_partnerTable->GetInt32(PartnerField::MemoId);
            return m_partnerTable->GetInt32(PartnerField::Actual);
        }
    }
    return -1;
}

PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerInfoAtTime(int32_t id, const UnixTime& time,
                                                                          bool includeRemoved) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        PartnerInfo partner;
        int32_t memoId = 0;
        // Example: versions at 100 (new), 200 (change) and 300 (removal). Time 250 gives
        // Superseded and is found. Time 50 gives -1 and is not found. Time 350 gives Removal and
        // is found only when includeRemoved is set.
        const int32_t actual = GetPartnerVersionAtTime(id, time, partner, memoId);
        // A partner without a version by then is not found, with or without
        // removed ones, as on the SQL side.
        const bool found = actual == PartnerVersionState::Superseded || actual == PartnerVersionState::Current ||
                           (includeRemoved && actual == PartnerVersionState::Removal);
        if (!found) {
            std::ostringstream when;
            WriteTimestamp(when, time);
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Unable to find partner #" << id << " at time "
                                                          << when.str());
        }
        m_memo->ReadMemo(memoId, partner);
        return partner;
    });
}

PartnerInfo PartnerPersistencyCodeBaseToBeInherited::GetLatestPartnerVersion(int32_t partnerId,
                                                                             OptionalValue<UnixTime>& activeSince) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // Takes the newest record whatever its Actual, so a removed partner returns its removal
        // version. activeSince is that record's timestamp.
        CodeBaseTableCursor cursor(m_partnerTable, "ParIdId_tg", PartnerIdKey(*m_partnerTable, partnerId),
                                   kForwardExactCursor);
        if (!cursor.Next()) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "History for partner #" << partnerId
                                                          << " not found in database");
        }
        PartnerInfo partner;
        ReadPartnerRecord(*m_partnerTable, partner);
        const int32_t memoId = m_partnerTable->GetInt32(PartnerField::MemoId);
        activeSince = m_partnerTable->GetUnixTime(PartnerField::Timestamp);
        m_memo->ReadMemo(memoId, partner);
        return partner;
    });
}

// --- Changes --------------------------------------------------------------------

void PartnerPersistencyCodeBaseToBeInherited::ModifyPartner(const PartnerInfo& changes,
                                                            const OptionalValue<UnixTime>& time) {
    RunPersistencyOperation([&] {
        CheckPartnerNameLength(changes);
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // Id must be present in changes. The lookup leaves the table on the current version, and
        // its record id and memo id are read from there.
        PartnerInfo current = GetPartnerInfoById(changes.Id.Value());
        int32_t memoId = m_partnerTable->GetInt32(PartnerField::MemoId);
        const int32_t currentRecord = m_partnerTable->GetInt32(PartnerField::Id);
        // A new memo is written only when merging the changes altered the memo members, and it is
        // always flushed. Otherwise the new version shares the old memo id.
        if (PartnerMemoStore::MergeMemoMembers(changes, current)) {
            memoId = m_memo->WriteMemo(current, true, true);
        }
        PartnerInfo overlay = changes;
        // CreationTime is dropped from the overlay, so the new version keeps the creation time of
        // the current one.
        overlay.CreationTime = OptionalValue<UnixTime>();
        // ReplaceCurrentVersion reads the record id from the table's position, so the table is put
        // back on the current version first.
        SeekInteger(*m_partnerTable, "Id_tag", currentRecord);
        ReplaceCurrentVersion(VersionKind::Modification, current, time, memoId, &overlay);
    });
}

void PartnerPersistencyCodeBaseToBeInherited::RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // The removal version copies the current members and memo id unchanged; only Actual and
        // the timestamp differ.
        const PartnerInfo current = GetPartnerInfoById(id);
        const int32_t memoId = m_partnerTable->GetInt32(PartnerField::MemoId);
        ReplaceCurrentVersion(VersionKind::Removal, current, time, memoId, nullptr);
    });
}

// Rewrites every version of the partner in place instead of appending one, so the change shows in
// all earlier states too. A memo id of 0 means the version has no memo to merge. A memo that
// merges unchanged is not rewritten.
void PartnerPersistencyCodeBaseToBeInherited::UpdatePartnerHistory(const PartnerInfo& members) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        const int32_t id = members.Id.Value();
        CodeBaseTableCursor cursor(m_partnerTable, "ParIdId_tg", PartnerIdKey(*m_partnerTable, id),
                                   kForwardExactCursor);
        while (cursor.Next() && m_partnerTable->GetInt32(PartnerField::PartnerId) == id) {
            const int32_t recordId = m_partnerTable->GetInt32(PartnerField::Id);
            const int32_t memoId = m_partnerTable->GetInt32(PartnerField::MemoId);
            auto modify = m_partnerTable->Modify(TableEditOptions{recordId, m_flushAfterEachChange});
            WritePartnerMembers(*m_partnerTable, members, false);
            modify->Commit();
            if (memoId != 0) {
                PartnerInfo stored;
                stored.Id = id;
                m_memo->ReadMemo(memoId, stored);
                if (PartnerMemoStore::MergeMemoMembers(members, stored)) {
                    m_memo->RewriteMemo(memoId, stored, m_flushAfterEachChange);
                }
            }
        }
    });
}

// --- Properties -------------------------------------------------------------------

int32_t PartnerPersistencyCodeBaseToBeInherited::RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // Only the memo store is touched, so the partner tables are not opened here.
        return m_memo->RegisterProperty(property);
    });
}

PartnerPropertyInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerPropertyByName(const std::string& name) {
    return RunPersistencyOperation([&] {
        // Looked up in the registry held in memory since the last load or registration; the
        // property table is not read.
        const auto found = m_memo->ByName().find(name);
        if (found == m_memo->ByName().end()) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner property '" << name << "' not found.");
        }
        return found->second;
    });
}

PartnerPropertyInfo PartnerPersistencyCodeBaseToBeInherited::GetPartnerPropertyById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        // Read from the property table, whose columns 0, 1 and 2 hold the id, name and key.
        if (!SeekInteger(*m_propertyTable, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Partner property #" << id << "' not found.");
        }
        PartnerPropertyInfo property;
        property.Id = m_propertyTable->GetInt32(0);
        property.Name = m_propertyTable->GetString(1);
        property.Key = m_propertyTable->GetString(2);
        return property;
    });
}

namespace {

// Owns its own copy of the registry, so the iterator stays valid whatever the store does
// afterwards. m_registry is declared before m_next, so m_next is built from the copy that was
// moved in.
class PartnerPropertyListEnumerator : public IForwardIterator<PartnerPropertyInfo> {
public:
    explicit PartnerPropertyListEnumerator(PartnerMemoStore::Registry registry)
        : m_registry(std::move(registry)), m_next(m_registry.begin()) {}

    // Returns false once past the last entry and leaves item unchanged.
    bool Next(PartnerPropertyInfo& item) override {
        if (m_next == m_registry.end()) {
            return false;
        }
        item = (m_next++)->second;
        return true;
    }

private:
    PartnerMemoStore::Registry m_registry;
    PartnerMemoStore::Registry::const_iterator m_next;
};

}  // namespace

// Lists the registry in its ByKey order as it stands when this is called; properties registered
// later are not seen. No mutex is taken.
std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnerProperties() {
    return std::make_unique<PartnerPropertyListEnumerator>(m_memo->ByKey());
}

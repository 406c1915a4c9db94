/*
 * Stores management audit actions in the table "audit" and reads them back by time range, after a
 * record position, or all of them. A record carries its Day only when its day differs from the day
 * last marked in this process, a state kept in g_auditLastDay. Day_tag therefore indexes sparse
 * day markers: range reads seek a marker and then walk the records in file order, filtering by
 * time and criteria. Open converts older files through a history built for each object, and its
 * last step archives the old files. Every operation takes the environment's recursive mutex, and
 * the returned enumerators take it on each step.
 */
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "codebase/CodeBaseTableCursor.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/TimeAndQuoting.h"
#include "model/AuditTypeNames.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

constexpr int64_t kAuditSecondsPerDay = 86400;

// Shared by every object in the process; it stays -1 until a committed record opens a day, and
// ResetAuditDayMarker sets it back to -1.
std::atomic<int64_t> g_auditLastDay{-1};

// Positions 0 to 10 in this order are the ones ReadAuditRecord and AddAuditAction use.
const FieldInfo kAuditFields[] = {
    {"Id", FieldInfo::Int32},        {"Timestamp", FieldInfo::Int32},    {"Day", FieldInfo::Numeric, 5},
    {"EntPartId", FieldInfo::Int32}, {"Entity", FieldInfo::Numeric, 5},  {"PartnerId", FieldInfo::Int32},
    {"UserId", FieldInfo::Int32},    {"Operation", FieldInfo::Numeric, 5}, {"Result", FieldInfo::Int32},
    {"ErrorCode", FieldInfo::Int32}, {"Details", FieldInfo::Memo},
};

const TableStructure& AuditStructure() {
    static const StaticTableStructure structure(kAuditFields, std::size(kAuditFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        // Only the day-opening records: the others hold Day 0.
        auto days = std::make_shared<IndexInfo>("Day_tag", "Day <> 0", IIndexInfo::SkipDeleted);
        // Day gets 5 as its item length, matching the field width and the integers
        // EnumerateAuditActions appends.
        days->AddItem("Day", IndexInfo::None, -1, 5, 1);
        s.AddIndex(days);
    });
    return structure;
}

// Version 2 had no Id: records are numbered 1, 2, ... in record order,
// afresh for every file converted.
class AuditIdNumbering : public IRecordConverter {
public:
    void BeginRun() override { m_next = 1; }
    void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override {
        for (const char* name : {"Timestamp", "EntPartId", "PartnerId", "UserId", "Operation", "Result", "ErrorCode"}) {
            to.CopyField(from, name);
        }
        to.CopyMemoField(from, "Details");
        // The counter follows the order in which records are converted: the third record converted
        // gets Id 3.
        to.SetInt32("Id", m_next++);
    }

private:
    int32_t m_next = 1;
};

std::string AuditArchiveSuffix(const UnixTime& now) {
    const std::time_t seconds = static_cast<std::time_t>(now.Seconds());
    std::tm utc{};
    // The suffix is taken in UTC, so it does not depend on the local time zone: a dot, eight date
    // digits, a dash, then six time digits.
    gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%d-%H%M%S", &utc);
    return std::string(".") + text;
}

// Sets the files of a version-3 table aside under the same names followed
// by the time. The files are linked (or, where links fail, copied) rather
// than moved, so that a failure leaves them whole; the conversion then
// replaces the table's own names by an empty table.
class AuditArchiving : public IRecordConverter {
public:
    explicit AuditArchiving(ManagementAuditPersistencyCodeBase::NowFunction now) : m_now(std::move(now)) {}

    void Convert(ICodeBaseTable& from, ICodeBaseTable& /*to*/) override {
        const std::string suffix = AuditArchiveSuffix(m_now());
        // Archives made so far; if a later file fails they are removed again, so a failed run
        // leaves no partial set.
        std::vector<std::string> made;
        try {
            for (const std::string& file : from.GetComponentFiles()) {
                // Component files that are not on disk are skipped instead of failing the run.
                if (!FileSystemHelper::Exists(file)) {
                    continue;
                }
                const std::string archive = file + suffix;
                SetAside(file, archive);
                made.push_back(archive);
            }
        } catch (const std::exception& e) {
            for (const std::string& archive : made) {
                std::error_code ignored;
                std::filesystem::remove(archive, ignored);
            }
            LogRecordStart(LogLevel::Warning) << "Couldn't move old audit table: " << e.what();
            // Rethrown so that the conversion stops while the table's own files are still in
            // place.
            throw;
        }
        for (const std::string& archive : made) {
            LogRecordStart(LogLevel::Log) << "Old audit table file archived as " << archive;
        }
    }

private:
    static void SetAside(const std::string& file, const std::string& archive) {
        std::error_code error;
        // Any old archive of the same name is removed first, because create_hard_link fails when
        // the target exists; an error from this removal is ignored.
        std::filesystem::remove(archive, error);
        // The error_code overload reports failure instead of throwing, and a failed link, such as
        // one across file systems, falls back to CopyFile.
        std::filesystem::create_hard_link(file, archive, error);
        if (error) {
            FileSystemHelper::CopyFile(file, archive, true);
        }
    }

    ManagementAuditPersistencyCodeBase::NowFunction m_now;
};

// Built once for each object, because AuditArchiving keeps that object's clock for the archive
// suffix.
std::unique_ptr<TableStructureHistory> MakeAuditHistory(const ManagementAuditPersistencyCodeBase::NowFunction& now) {
    auto history = std::make_unique<TableStructureHistory>();
    const std::string v1 = "5CFC7A6D93448ECD2F53";
    const std::string v2 = "E39CFF24A7A942FD2785";
    const std::string v3 = "6DAD1F9707F347352F80";
    history->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            for (const char* name : {"Timestamp", "PartnerId", "UserId", "Operation", "Result", "ErrorCode"}) {
                to.CopyField(from, name);
            }
            to.CopyMemoField(from, "Details");
            // Version-1 files have no EntPartId, so converted records get 0.
            to.SetInt32("EntPartId", 0);
        },
        v1);
    history->AddFieldChange(std::nullopt, FieldInfo("EntPartId", FieldInfo::Int32), v1, "PartnerId");
    // Version-2 files get their Ids from AuditIdNumbering.
    history->AddVersion(std::make_shared<AuditIdNumbering>(), v2);
    history->AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v2, "Timestamp");
    // Version-3 files are archived instead of having their records carried over, so the converted
    // table starts empty.
    history->AddTableConversionVersion(std::make_shared<AuditArchiving>(now), v3);
    history->AddFieldChange(std::nullopt, FieldInfo("Day", FieldInfo::Numeric, 5), v3, "EntPartId");
    history->AddFieldChange(std::nullopt, FieldInfo("Entity", FieldInfo::Numeric, 5), v3, "PartnerId");
    // Operation changes from a 52-character text to a 5-digit number at v3.
    history->AddFieldChange(FieldInfo("Operation", FieldInfo::Character, 52), FieldInfo("Operation", FieldInfo::Numeric, 5),
                            v3, "Result");
    return history;
}

void ReadAuditRecord(ICodeBaseTable& table, AuditActionInfo& action) {
    // Id (field 0) and Day (field 2) are not read into the action.
    action.Timestamp = UnixTime::FromSeconds(table.GetInt32(1));
    action.EntityPartnerId = table.GetInt32(3);
    action.Entity = static_cast<AuditActionEntity::Enum>(table.GetInt32(4));
    action.PartnerId = table.GetInt32(5);
    action.UserId = table.GetInt32(6);
    action.Operation = static_cast<AuditActionOperation::Enum>(table.GetInt32(7));
    action.Result = static_cast<AuditActionResult::Enum>(table.GetInt32(8));
    action.ErrorCode = table.GetInt32(9);
    action.Details = table.GetMemoValue(10);
}

bool AuditMatches(const AuditActionInfo& criteria, const AuditActionInfo& action) {
    // A criterion of 0 matches any value. For example, PartnerId 0 with UserId 7 keeps every
    // partner's actions by user 7.
    const auto differs = [](int32_t wanted, int32_t value) { return wanted != 0 && wanted != value; };
    if (differs(criteria.EntityPartnerId, action.EntityPartnerId) || differs(criteria.PartnerId, action.PartnerId) ||
        differs(criteria.UserId, action.UserId) || differs(criteria.Entity, action.Entity) ||
        differs(criteria.Operation, action.Operation) || differs(criteria.Result, action.Result) ||
        differs(criteria.ErrorCode, action.ErrorCode)) {
        return false;
    }
    // Details match as a substring, and empty criteria Details match every record.
    return criteria.Details.empty() || action.Details.find(criteria.Details) != std::string::npos;
}

// Starts at a day-opening record (or at an end of the file when the range
// lies beyond every marked day) and then reads record by record until the
// range is left.
class AuditRangeEnumerator : public IForwardIterator<AuditActionInfo> {
public:
    AuditRangeEnumerator(const std::shared_ptr<ICodeBaseTable>& table, std::string tag, std::string key,
                         const AuditActionInfo& criteria, const UnixTime& from, const UnixTime& to, bool reverse)
        : m_cursor(table, std::move(tag), std::move(key), reverse ? 0u : uint32_t{CodeBaseTableCursor::Forward}),
          m_criteria(criteria),
          m_from(from),
          m_to(to),
          m_reverse(reverse) {}

    // Each pass of the loop steps once; deleted records, records short of the range and records
    // that fail the criteria are skipped without returning.
    bool Next(AuditActionInfo& item) override {
        while (!m_ended) {
            const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
            if (!Step(*table)) {
                m_ended = true;
                break;
            }
            // Deleted records are skipped without ending the walk.
            if (table->IsDeleted()) {
                continue;
            }
            AuditActionInfo action;
            ReadAuditRecord(*table, action);
            // The walk ends at the first record past the far end of the range, so later records
            // are reached only while timestamps rise through the file.
            const bool beyond = m_reverse ? action.Timestamp < m_from : action.Timestamp > m_to;
            // Records short of the near end are skipped, such as those early in the day whose
            // marker started the walk.
            const bool before = m_reverse ? action.Timestamp > m_to : action.Timestamp < m_from;
            if (beyond) {
                m_ended = true;
                break;
            }
            if (before || !AuditMatches(m_criteria, action)) {
                continue;
            }
            item = std::move(action);
            return true;
        }
        return false;
    }

private:
    bool Step(ICodeBaseTable& table) {
        // After the first step the cursor simply moves on.
        if (m_started) {
            return m_cursor.Next();
        }
        m_started = true;
        if (m_cursor.Next()) {
            // Dropping the tag makes later steps follow record order from the marker, not Day_tag,
            // which holds only the markers.
            m_cursor.SetTagName("");
            return true;
        }
        // With no marker found, the walk starts from the file's first record, or from its last
        // when reversed.
        table.SelectTag("");
        if (!(m_reverse ? table.Bottom() : table.Top())) {
            return false;
        }
        m_cursor.SetTagName("");
        // Stores the record that Top or Bottom found, so later cursor steps continue from it.
        m_cursor.SetPosition(table.RecNo());
        return true;
    }

    CodeBaseTableCursor m_cursor;
    AuditActionInfo m_criteria;
    UnixTime m_from;
    UnixTime m_to;
    bool m_reverse;
    bool m_started = false;
    bool m_ended = false;
};

// The records after a given record number, in Id order.
class AuditAfterRecordEnumerator : public IForwardIterator<AuditActionInfo> {
public:
    // EnumerateAllAuditActions passes 0 here to read every record.
    AuditAfterRecordEnumerator(const std::shared_ptr<ICodeBaseTable>& table, uint32_t recordNumber)
        : m_cursor(table, "Id_tag", "", CodeBaseTableCursor::Forward, recordNumber) {}

    bool Next(AuditActionInfo& item) override {
        const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
        if (!m_cursor.Next()) {
            return false;
        }
        AuditActionInfo action;
        ReadAuditRecord(*table, action);
        item = std::move(action);
        return true;
    }

private:
    CodeBaseTableCursor m_cursor;
};

template <typename T>
class AuditNameEnumerator : public IForwardIterator<T> {
public:
    explicit AuditNameEnumerator(const std::vector<std::string>& names) : m_names(names) {}

    bool Next(T& item) override {
        if (m_next >= m_names.size()) {
            return false;
        }
        // Ids count from 1 by position, so the first name gets Id 1.
        item.Id = static_cast<int32_t>(m_next + 1);
        item.Name = m_names[m_next++];
        return true;
    }

private:
    // Only a reference is kept, so the vector of names must outlive the enumerator.
    const std::vector<std::string>& m_names;
    size_t m_next = 0;
};

}  // namespace

// The next record written in this process opens its day again, even if that day was already
// marked.
void ResetAuditDayMarker() {
    g_auditLastDay = -1;
}

ManagementAuditPersistencyCodeBase::ManagementAuditPersistencyCodeBase(const CodeBaseTableFactory& factory,
                                                                       NowFunction now)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "audit")),
      m_history(MakeAuditHistory(now ? std::move(now) : NowFunction(GetCurrentUnixTime))) {}

// The table is released before the environment it was created in is destroyed.
ManagementAuditPersistencyCodeBase::~ManagementAuditPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void ManagementAuditPersistencyCodeBase::EnsureOpen() {
    // Opens without a history, so only Open converts older files.
    m_table->OpenTable(AuditStructure(), CodeBaseOpenMode::ReadWrite);
}

void ManagementAuditPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        // Takes the same mutex that the enumerators from this object take on each step.
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(AuditStructure(), *m_history);
    });
}

void ManagementAuditPersistencyCodeBase::AddAuditAction(const AuditActionInfo& action) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int64_t seconds = action.Timestamp.Seconds();
        // For example, 90000 seconds gives day 1.
        const int64_t day = seconds / kAuditSecondsPerDay;
        // Compared with the day last marked by any object in this process, not only by this one.
        const bool opensDay = g_auditLastDay.load() != day;
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        SetInt32Time(*m_table, 1, seconds);
        // Only a day-opening record gets a nonzero Day, so only those records enter Day_tag.
        m_table->SetInt32(2, opensDay ? static_cast<int32_t>(day) : 0);
        m_table->SetInt32(3, action.EntityPartnerId);
        m_table->SetInt32(4, action.Entity);
        m_table->SetInt32(5, action.PartnerId);
        m_table->SetInt32(6, action.UserId);
        m_table->SetInt32(7, action.Operation);
        m_table->SetInt32(8, action.Result);
        m_table->SetInt32(9, action.ErrorCode);
        m_table->SetMemoValue(10, action.Details);
        append->Commit();
        // Only a committed record opens its day: after a failed append the
        // next record of the day must carry the mark.
        if (opensDay) {
            // Stored only after Commit returns, so an exception thrown by the append leaves the
            // marker unchanged.
            g_auditLastDay = day;
        }
    });
}

IManagementAuditPersistency::AuditIterator ManagementAuditPersistencyCodeBase::EnumerateAuditActions(
    const AuditActionInfo& criteria, const UnixTime& from, const UnixTime& to, bool reverseOrder) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        std::string tag = "Day_tag";
        SearchKey key = MakeSearchKey(*m_table);
        const int64_t fromDay = from.Seconds() / kAuditSecondsPerDay;
        if (reverseOrder) {
            // A reverse walk seeks the day after to: with to in day 10 the key is 11, whose
            // records are skipped as later than to, and the walk back then covers all of day 10.
            AppendIntegerToSearchKey(key, static_cast<int32_t>(to.Seconds() / kAuditSecondsPerDay + 1), 5);
        } else if (fromDay != 0) {
            // A forward walk seeks the marker of from's day; records earlier in that day are
            // skipped in the walk.
            AppendIntegerToSearchKey(key, static_cast<int32_t>(fromDay), 5);
        } else {
            // Day 0 cannot be sought, since a stored 0 means no marker, so the walk starts at Id 1
            // instead.
            tag = "Id_tag";
            AppendIntegerToSearchKey(key, 1, 10);
        }
        return MakeLockingEnumerator<AuditActionInfo>(
            std::make_unique<AuditRangeEnumerator>(m_table, tag, GetSearchKeyText(key), criteria, from, to,
                                                   reverseOrder),
            *m_environment);
    });
}

IManagementAuditPersistency::AuditIterator ManagementAuditPersistencyCodeBase::EnumerateAllAuditActions() {
    // Record 0 means that no record is passed over.
    return EnumerateAuditActionsAfterRecord(0);
}

IManagementAuditPersistency::AuditIterator ManagementAuditPersistencyCodeBase::EnumerateAuditActionsAfterRecord(
    int32_t recordNumber) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<AuditActionInfo>(
            std::make_unique<AuditAfterRecordEnumerator>(m_table, static_cast<uint32_t>(recordNumber < 0 ? 0 : recordNumber)),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
ManagementAuditPersistencyCodeBase::EnumerateAuditActionEntityTypes() {
    // Needs no table or lock: the names come from fixed lists and are numbered from 1.
    return std::make_unique<AuditNameEnumerator<AuditActionEntityTypeInfo>>(AuditActionEntityNames());
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
ManagementAuditPersistencyCodeBase::EnumerateAuditActionOperationTypes() {
    return std::make_unique<AuditNameEnumerator<AuditActionOperationTypeInfo>>(AuditActionOperationNames());
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
ManagementAuditPersistencyCodeBase::EnumerateAuditActionResultTypes() {
    return std::make_unique<AuditNameEnumerator<AuditActionResultTypeInfo>>(AuditActionResultNames());
}

/*
 * Keeps each partner as an identity row plus a history of version rows, and serves lookups,
 * changes, automatic-deployment settings, property registration and migration writes against them.
 * A version is current while its ActiveUntil holds the open marker kOpenVersionUntil. A change
 * never edits that version in place: it closes it at the operation time and inserts the next
 * version from that time, reopening the old one if the insert fails. Removal is such a change with
 * a nonzero RemovalTime, and undeleting clears that time again. Statements are function-local
 * statics shared by all instances, with values bound per call, and inserts pass probes that tell
 * whether a cut-off row was already stored.
 */
#include "persistency/sql/PartnerPersistencySql.h"

#include <ctime>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/TimeAndQuoting.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/PartnerRowKinds.h"
#include "persistency/sql/PartnerSqlConditions.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Used as the prefix of error log lines and passed to BulkInsert.
constexpr const char* kPartnerClassName = "PartnerPersistencySql";

using VersionWithState = PartnerVersionRecordWithAutoDeployState;

// "%Y-%m-%d %H:%M:%S" of the second count taken as UTC.
std::string PartnerTimeText(const UnixTime& time) {
    // The seconds are narrowed to time_t and broken down with gmtime_r, so the text is UTC
    // whatever the process time zone. The zeroed 32-byte buffer holds the 19 characters of a
    // four-digit-year result.
    const std::time_t seconds = static_cast<std::time_t>(time.Seconds());
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Reads the value without a presence check, so every caller must pass a time that is set.
int64_t PartnerOperationTime(const OptionalValue<UnixTime>& time) { return time.Value().Seconds(); }

// The failure text follows what directly, which is why each what passed here ends with a colon and
// a space.
void LogPartnerRestoreFailure(const char* what, const std::exception& failure) {
    LogRecordStart(LogLevel::Error) << "[" << kPartnerClassName << "] " << what << failure.what();
}

// Selects the current version of the partner whose id is bound per call; the limit keeps one row.
const SelectStatement<PartnerInfo>& CurrentPartnerByIdStatement() {
    static const auto statement = [] {
        SelectStatement<PartnerInfo> s(VisitPartnerView, PartnerVersionTableName());
        s.Query->SetCondition(MakeCurrentVersionOfPartnerCondition());
        s.Query->SetLimit(1, true);
        return s;
    }();
    return statement;
}

// Same lookup as above, but the row also holds the automatic-deployment state. It is read before a
// version is replaced.
const SelectStatement<VersionWithState>& CurrentVersionStatement() {
    static const auto statement = [] {
        SelectStatement<VersionWithState> s(VisitPartnerVersionRowWithState, PartnerVersionTableName());
        s.Query->SetCondition(MakeCurrentVersionOfPartnerCondition());
        s.Query->SetLimit(1, true);
        return s;
    }();
    return statement;
}

// Whether the row of a version insert cut off by a lost server is there: the
// partner's open version that starts at the record's time.
std::optional<int64_t> FindInsertedVersion(db::Connection& connection, const VersionWithState& record) {
    // Matches on partner id, ActiveSince, the open ActiveUntil and RemovalTime, the columns that
    // tell this version apart from the partner's others.
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakePartnerIdCondition(db::Equal),
                             MakeVersionColumnCondition("ActiveSince", db::FieldType::Time, db::Equal, 102)),
            MakeAndCondition(MakeActiveUntilCondition(db::Equal, kOpenVersionUntil),
                             MakeVersionColumnCondition("RemovalTime", db::FieldType::Time, db::Equal, 103))));
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int32_t partnerId = record.Partner.Id.Value();
    BoundValuesBinder<int32_t, int64_t, int64_t> binder(partnerId, record.ActiveSince, record.RemovalTime);
    // A hit returns 0 as the result; a miss returns nullopt so the insert can be made again.
    if (SelectFirstRow(connection, statement, binder)) return int64_t{0};
    return std::nullopt;
}

// An identity row cut off by a lost server is harmless: it has no version,
// so the insert is simply made again.
std::optional<int64_t> RepeatPartnerIdentity(db::Connection&, const PartnerIdRow&) { return std::nullopt; }

}  // namespace

// The connection is borrowed and must outlive this object.
PartnerPersistencySql::PartnerPersistencySql(db::Connection& connection) : m_connection(&connection) {}

// ---- lookups

std::optional<PartnerInfo> PartnerPersistencySql::FindCurrentPartner(int32_t id) {
    // Returns nullopt instead of throwing, so each caller chooses its own error.
    return SelectFirstRow(*m_connection, CurrentPartnerByIdStatement(), *MakeIntValueNode(id));
}

PartnerInfo PartnerPersistencySql::GetPartnerInfoById(int32_t id) {
    std::optional<PartnerInfo> partner = FindCurrentPartner(id);
    if (!partner) ThrowEntityNotFound(MessageStream() << "Partner #" << id << " not found in the database");
    return *partner;
}

// Same result as GetPartnerInfoById, the current version.
PartnerInfo PartnerPersistencySql::GetPartnerRecordById(int32_t id) { return GetPartnerInfoById(id); }

PartnerInfo PartnerPersistencySql::GetPartnerInfoByName(const std::string& name) {
    static const auto statement = [] {
        SelectStatement<PartnerInfo> s(VisitPartnerView, PartnerVersionTableName());
        // Only an open version with RemovalTime 0 matches, so a removed partner or a name it no
        // longer has is not found.
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakeVersionColumnCondition("Name", db::FieldType::Text, db::Equal, 101),
                             MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<PartnerInfo> partner = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(name));
    if (!partner) ThrowEntityNotFound(MessageStream() << "Partner '" << name << "' not found in the database");
    return *partner;
}

PartnerInfo PartnerPersistencySql::GetPartnerInfoByUid(const std::string& uid) {
    static const auto statement = [] {
        SelectStatement<PartnerInfo> s(VisitPartnerView, PartnerVersionTableName());
        // The uid is compared with the Token column, again only on open, unremoved versions.
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakeVersionColumnCondition("Token", db::FieldType::Text, db::Equal, 101),
                             MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<PartnerInfo> partner = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(uid));
    if (!partner) ThrowEntityNotFound(MessageStream() << "Partner with uid '" << uid << "' not found in the database");
    return *partner;
}

PartnerInfo PartnerPersistencySql::GetPartnerInfoAtTime(int32_t id, const UnixTime& time, bool includeRemoved) {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        // Finds the version in force at time: ActiveSince at most time and ActiveUntil above it,
        // both compared with the same bound time.
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(
                MakeAndCondition(MakePartnerIdCondition(db::Equal),
                                 MakeVersionColumnCondition("ActiveUntil", db::FieldType::Time, db::Greater, 102)),
                MakeVersionColumnCondition("ActiveSince", db::FieldType::Time, db::LessOrEqual, 102)),
            MakeVersionColumnCondition("RemovalTime", db::FieldType::Time, db::LessOrEqual, 103)));
        // When several versions match, the order on Id decides which one the limit keeps.
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    // With includeRemoved false, 0 is bound, so RemovalTime <= 0 admits the unremoved value 0.
    // With true, the bound is kOpenVersionUntil, which also admits removal times up to that
    // marker.
    const int64_t removalBound = includeRemoved ? kOpenVersionUntil : 0;
    BoundValuesBinder<int32_t, UnixTime, int64_t> binder(id, time, removalBound);
    std::optional<PartnerVersionRecord> version = SelectFirstRow(*m_connection, statement, binder);
    if (!version) {
        // The time appears in the message as UTC text.
        ThrowEntityNotFound(MessageStream() << "Unable to find partner #" << id << " at time " << PartnerTimeText(time));
    }
    return version->Partner;
}

PartnerInfo PartnerPersistencySql::GetLatestPartnerVersion(int32_t partnerId, OptionalValue<UnixTime>& activeSince) {
    static const auto statement = [] {
        SelectStatement<PartnerVersionRecord> s(VisitPartnerVersionRow, PartnerVersionTableName());
        // Looks at every version of the partner, whether open or closed, removed or not.
        s.Query->SetCondition(MakePartnerIdCondition(db::Equal));
        SetOrderByItems(*s.Query, {{PartnerVersionTableName(), "Id", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<PartnerVersionRecord> version =
        SelectFirstRow(*m_connection, statement, *MakeIntValueNode(partnerId));
    if (!version) ThrowEntityNotFound(MessageStream() << "History for partner #" << partnerId << " not found in database");
    // The stored ActiveSince seconds are handed back as a UnixTime.
    activeSince = UnixTime::FromSeconds(version->ActiveSince);
    return version->Partner;
}

// Every change that builds its new version from the current one starts here.
PartnerVersionRecordWithAutoDeployState PartnerPersistencySql::ReadCurrentPartnerVersion(int32_t partnerId) {
    std::optional<VersionWithState> version =
        SelectFirstRow(*m_connection, CurrentVersionStatement(), *MakeIntValueNode(partnerId));
    if (!version) ThrowEntityNotFound(MessageStream() << "Partner #" << partnerId << " not found in the database");
    return *version;
}

// ---- changes

void PartnerPersistencySql::CheckTokenUnused(const OptionalValue<std::string>& token,
                                             const OptionalValue<int32_t>& ownId) {
    // A new partner: any current version with the token blocks it.
    static const auto forNew = [] {
        SelectStatement<PartnerTokenRow> s(VisitPartnerTokenRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeCurrentVersionCondition(), MakeVersionColumnCondition("Token", db::FieldType::Text, db::Equal, 101)));
        s.Query->SetLimit(1, true);
        return s;
    }();
    // A changed partner: its own current version never counts.
    static const auto forChanged = [] {
        SelectStatement<PartnerTokenRow> s(VisitPartnerTokenRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakeAndCondition(MakePartnerIdCondition(db::NotEqual),
                                              MakeVersionColumnCondition("Token", db::FieldType::Text, db::Equal, 102)),
                             MakeActiveUntilCondition(db::Equal, kOpenVersionUntil)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        s.Query->SetLimit(1, true);
        return s;
    }();
    // Whether ownId is present picks the statement and the binding: the pair of own id and token
    // for forChanged, or the token alone for forNew. Example: setting partner 7's token to one
    // that only partner 7 holds finds no row and passes.
    const bool used = ownId.IsPresent()
                          ? SelectFirstRow(*m_connection, forChanged, *MakeBoundPairNode(ownId, token)).has_value()
                          : SelectFirstRow(*m_connection, forNew, BoundValuesBinder<OptionalValue<std::string>>(token))
                                .has_value();
    if (used) ThrowSpecificException105(MessageStream() << "Partner's token should be unique.");
}

// Every version insert goes through here, with FindInsertedVersion as the probe.
int64_t PartnerPersistencySql::InsertVersion(const VersionWithState& record) {
    static const InsertStatement<VersionWithState> statement(VisitPartnerVersionRowWithState, db::InsertMode::Insert,
                                                             PartnerVersionTableName());
    return RunInsert<VersionWithState>(*m_connection, statement, record, FindInsertedVersion);
}

int32_t PartnerPersistencySql::AddPartner(const PartnerInfo& partner, const OptionalValue<UnixTime>& time) {
    static const InsertStatement<PartnerIdRow> identity(VisitPartnerIdRow, db::InsertMode::Insert, PartnerTableName());
    // Used only to take the identity row back when the version insert fails inside a caller's
    // transaction.
    static const auto removeIdentity = [] {
        DeleteStatement s(MustAffectRow, PartnerTableName());
        s.Query->SetCondition(MakeEqualCondition(PartnerTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    // The token check runs before the atomic step, so a duplicate token fails before any row is
    // written.
    CheckTokenUnused(partner.Uid, OptionalValue<int32_t>());
    // The row and its first version are stored together or not at all: a
    // process that dies between the two inserts leaves no partner without
    // versions. Inside a caller's transaction a failed version insert still
    // removes the row, since the caller may commit what went before.
    const bool callerTransaction = m_connection->InTransaction();
    return RunAtomically(*m_connection, "PartnerPersistencySql::AddPartner", [&] {
        // The generated key is narrowed to int32_t and becomes the partner id of the first
        // version.
        const int32_t id = static_cast<int32_t>(
            RunInsert<PartnerIdRow>(*m_connection, identity, PartnerIdRow{}, RepeatPartnerIdentity));
        VersionWithState version;
        version.Partner = partner;
        version.Partner.Id = id;
        // The first version starts at the operation time, is open, and is not removed.
        version.ActiveSince = PartnerOperationTime(time);
        version.ActiveUntil = kOpenVersionUntil;
        version.RemovalTime = 0;
        try {
            InsertVersion(version);
        } catch (const Exception&) {
            if (callerTransaction) {
                try {
                    // If this delete fails, the failure is only logged, so the version insert's
                    // exception is still the one rethrown.
                    RunDelete(*m_connection, removeIdentity, *MakeIntValueNode(id));
                } catch (const Exception& failure) {
                    LogPartnerRestoreFailure("Failed to remove partner after fail of new partner version insertion: ",
                                             failure);
                }
            }
            throw;
        }
        return id;
    });
}

// Moves ActiveUntil from until to value on the partner's unremoved version. It is called with time
// and the open marker to close the current version, and the other way round to reopen it.
void PartnerPersistencySql::CloseVersion(int32_t partnerId, int64_t value, int64_t until) {
    static const auto statement = [] {
        UpdateStatement<PartnerActiveUntilRow> s(MustAffectRow, VisitPartnerActiveUntilRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(MakePartnerIdCondition(db::Equal),
                             MakeVersionColumnCondition("ActiveUntil", db::FieldType::Time, db::Equal, 102)),
            MakeRemovalTimeValueCondition(db::Equal, 0)));
        return s;
    }();
    // The pair binds the partner id and the expected ActiveUntil; value is the column written.
    RunUpdate(*m_connection, statement, *MakeBoundPairNode(partnerId, until), PartnerActiveUntilRow{value});
}

// Example: at time 500 the open version is closed at 500 and a copy of record starting at 500 is
// inserted as open. If that insert throws, the version ending at 500 is reopened and the original
// exception is rethrown.
void PartnerPersistencySql::ReplaceCurrentVersion(const VersionWithState& record, int64_t time,
                                                  const char* restoreText) {
    const int32_t partnerId = record.Partner.Id.Value();
    // Closing comes first; the restore below undoes it when the insert fails.
    CloseVersion(partnerId, time, kOpenVersionUntil);
    VersionWithState next = record;
    next.ActiveSince = time;
    next.ActiveUntil = kOpenVersionUntil;
    try {
        InsertVersion(next);
    } catch (const Exception&) {
        try {
            CloseVersion(partnerId, kOpenVersionUntil, time);
        } catch (const Exception& failure) {
            // A failed restore is only logged with restoreText, so the caller still sees the
            // insert's exception.
            LogPartnerRestoreFailure(restoreText, failure);
        }
        throw;
    }
}

void PartnerPersistencySql::ModifyPartner(const PartnerInfo& changes, const OptionalValue<UnixTime>& time) {
    VersionWithState current = ReadCurrentPartnerVersion(changes.Id.Value());
    // Merge applies the changes to the current version, and the new version holds the result.
    current.Partner.Merge(changes);
    // The token is checked after merging, against the merged token and the partner's own id.
    CheckTokenUnused(current.Partner.Uid, current.Partner.Id);
    if (current.Partner.AdvancedPartnerProperties.IsPresent()) {
        AdvancedPartnerPropertiesInfo& advanced = current.Partner.AdvancedPartnerProperties.Value();
        // A region or responsible user of 0 is stored as absent rather than as the value 0.
        if (advanced.RegionId.IsPresent() && advanced.RegionId.Value() == 0) advanced.RegionId.Reset();
        if (advanced.ResponsibleUserId.IsPresent() && advanced.ResponsibleUserId.Value() == 0) {
            advanced.ResponsibleUserId.Reset();
        }
    }
    // The new version written by a modification is never marked removed.
    current.RemovalTime = 0;
    ReplaceCurrentVersion(current, PartnerOperationTime(time),
                          "Failed to restore partner version after fail of partner modification: ");
}

void PartnerPersistencySql::RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) {
    VersionWithState current = ReadCurrentPartnerVersion(id);
    // The removal time and the new version's start are both the same operation time.
    current.RemovalTime = PartnerOperationTime(time);
    ReplaceCurrentVersion(current, PartnerOperationTime(time),
                          "Failed to restore partner version after fail of partner removal: ");
}

void PartnerPersistencySql::UndeletePartner(int32_t id) {
    static const auto removedVersion = [] {
        SelectStatement<VersionWithState> s(VisitPartnerVersionRowWithState, PartnerVersionTableName());
        s.Query->SetCondition(
            MakeAndCondition(MakePartnerIdCondition(db::Equal), MakeRemovalTimeValueCondition(db::NotEqual, 0)));
        s.Query->SetLimit(1, true);
        return s;
    }();
    static const auto undelete = [] {
        UpdateStatement<PartnerRemovalTimeRow> s(MustAffectRow, VisitPartnerRemovalTimeRow, PartnerVersionTableName());
        s.Query->SetCondition(
            MakeAndCondition(MakePartnerIdCondition(db::Equal), MakeRemovalTimeValueCondition(db::NotEqual, 0)));
        return s;
    }();
    // Looks for any version of the partner with a nonzero removal time.
    std::optional<VersionWithState> removed = SelectFirstRow(*m_connection, removedVersion, *MakeIntValueNode(id));
    if (!removed) ThrowEntityNotFound(MessageStream() << "Partner with id=" << id << " can't be undeleted");
    // ParentId is read without a presence check.
    const int32_t parentId = removed->Partner.ParentId.Value();
    // The same removed-version query is run for the parent, and any parent version with a removal
    // time refuses the undelete.
    if (SelectFirstRow(*m_connection, removedVersion, *MakeIntValueNode(parentId))) {
        ThrowSpecificException105(MessageStream() << "Partner parent with id=" << parentId << " is removed");
    }
    const int32_t partnerId = removed->Partner.Id.Value();
    // Sets RemovalTime 0 on every version of the partner that had one, so lookups that require
    // RemovalTime 0 find it again.
    RunUpdate(*m_connection, undelete, *MakeIntValueNode(partnerId), PartnerRemovalTimeRow{0});
}

void PartnerPersistencySql::UpdatePartnerHistory(const PartnerInfo& members) {
    static const auto statement = [] {
        UpdateStatement<PartnerCompanyUpdateRow> s(MustAffectRow, VisitPartnerCompanyUpdateRow,
                                                   PartnerVersionTableName());
        s.Query->SetCondition(MakePartnerIdCondition(db::Equal));
        return s;
    }();
    // Writes MailFrom and Company into every version of the partner, changing its history instead
    // of adding a version.
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(members.Id),
              PartnerCompanyUpdateRow{members.MailFrom, members.Company});
}

// ---- automatic-deployment settings

bool PartnerPersistencySql::FindAutoDeploymentPartnerSettings(int32_t partnerId,
                                                              AutoDeploymentPartnerSettings& settings) {
    static const auto statement = [] {
        SelectStatement<AutoDeploymentPartnerSettings> s(VisitAutoDeploymentRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeCurrentVersionOfPartnerCondition());
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<AutoDeploymentPartnerSettings> row =
        SelectFirstRow(*m_connection, statement, *MakeIntValueNode(partnerId));
    // A partner without a current version and one whose current version has no state both give
    // false; settings is written only on true.
    if (!row || !row->AutoDeploymentState.IsPresent()) return false;
    settings = *row;
    return true;
}

void PartnerPersistencySql::AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) {
    AutoDeploymentPartnerSettings stored;
    // The existence check needs PartnerId. Settings that already exist raise
    // db::UniqueKeyConstraintException before anything is written.
    if (settings.PartnerId.IsPresent() && FindAutoDeploymentPartnerSettings(settings.PartnerId.Value(), stored)) {
        throw db::UniqueKeyConstraintException(
            (MessageStream() << "AutoDeploymentPartnerSettings already exists for partner with id="
                             << settings.PartnerId.Value())
                .GetText());
    }
    // Adding is the same write as modifying: a new version that carries the given state.
    ModifyAutoDeploymentPartnerSettings(settings);
}

void PartnerPersistencySql::ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) {
    VersionWithState current = ReadCurrentPartnerVersion(settings.PartnerId.Value());
    current.AutoDeployState = settings.AutoDeploymentState;
    // Versions are closed and started at the current wall-clock time, not at a time given by the
    // caller.
    ReplaceCurrentVersion(current, GetCurrentUnixTime().Seconds(),
                          "Failed to restore partner version after fail of partner autodeployment settings "
                          "modification: ");
}

// ---- properties

int32_t PartnerPersistencySql::RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) {
    static const InsertStatement<PartnerPropertyInfo> statement(VisitPartnerPropertyName, db::InsertMode::Insert,
                                                                PartnerPropertyTableName());
    // The name is unique: a repeated insert would fail on it, so a property
    // stored before the server went away is found by its name.
    const InsertedRowProbe<PartnerPropertyInfo> stored = [this](db::Connection&, const PartnerPropertyInfo& row)
        -> std::optional<int64_t> {
        try {
            // A hit returns the stored property's Id. Only db::EntityNotFoundException means not
            // stored; any other exception leaves the probe.
            return GetPartnerPropertyByName(row.Name.Value()).Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    // The returned key is narrowed to int32_t.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, property, stored));
}

PartnerPropertyInfo PartnerPersistencySql::GetPartnerPropertyByName(const std::string& name) {
    static const auto statement = [] {
        SelectStatement<PartnerPropertyInfo> s(VisitPartnerPropertyRow, PartnerPropertyTableName());
        s.Query->SetCondition(MakeEqualCondition(PartnerPropertyTableName(), "PropertyName", db::FieldType::Text, 101));
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<PartnerPropertyInfo> property = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(name));
    if (!property) ThrowEntityNotFound(MessageStream() << "Partner property '" << name << "' not found.");
    return *property;
}

PartnerPropertyInfo PartnerPersistencySql::GetPartnerPropertyById(int32_t id) {
    static const auto statement = [] {
        SelectStatement<PartnerPropertyInfo> s(VisitPartnerPropertyRow, PartnerPropertyTableName());
        s.Query->SetCondition(MakeEqualCondition(PartnerPropertyTableName(), "Id", db::FieldType::Id, 101));
        s.Query->SetLimit(1, true);
        return s;
    }();
    std::optional<PartnerPropertyInfo> property = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!property) ThrowEntityNotFound(MessageStream() << "Partner property #" << id << "' not found.");
    return *property;
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> PartnerPersistencySql::EnumeratePartnerProperties() {
    // No condition and no order, so every property comes back in database order.
    static const SelectStatement<PartnerPropertyInfo> statement(VisitPartnerPropertyRow, PartnerPropertyTableName());
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

// ---- migration writers

void PartnerPersistencySql::InsertPartnerIdRow(int32_t partnerId) {
    // Inserts the Id it is given rather than a generated one.
    static const InsertStatement<PartnerIdRow> statement(VisitPartnerIdRow, db::InsertMode::Insert, PartnerTableName());
    static const auto byId = [] {
        SelectStatement<PartnerIdRow> s(VisitPartnerIdRow, PartnerTableName());
        s.Query->SetCondition(MakeEqualCondition(PartnerTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    const InsertedRowProbe<PartnerIdRow> stored = [](db::Connection& connection, const PartnerIdRow& row)
        -> std::optional<int64_t> {
        // The probe looks the Id up, so a row that a cut-off attempt already stored is reported
        // with its own Id.
        if (SelectFirstRow(connection, byId, *MakeOptionalValueNode(row.Id))) return int64_t{row.Id.Value()};
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, PartnerIdRow{partnerId}, stored);
}

void PartnerPersistencySql::InsertPartnerIdRows(std::span<const int32_t> partnerIds) {
    // PartnerIdBulkInsertCollectionSize is given to the statement that BulkInsert runs.
    static const InsertStatement<PartnerIdRow> statement(VisitPartnerIdRow, db::InsertMode::Insert, PartnerTableName(),
                                                         PartnerIdBulkInsertCollectionSize);
    std::vector<PartnerIdRow> rows;
    rows.reserve(partnerIds.size());
    // Each id becomes one identity row in input order; an empty span gives an empty vector.
    for (int32_t id : partnerIds) rows.push_back(PartnerIdRow{id});
    BulkInsert<PartnerIdRow>(*m_connection, statement, kPartnerClassName, rows);
}

void PartnerPersistencySql::InsertPartnerVersionRow(const PartnerRow& row) {
    static const InsertStatement<PartnerRow> statement(VisitPartnerFullVersionRow, db::InsertMode::Insert,
                                                       PartnerVersionTableName());
    static const auto byId = [] {
        SelectStatement<PartnerActiveUntilRow> s(VisitPartnerActiveUntilRow, PartnerVersionTableName());
        s.Query->SetCondition(MakeVersionColumnCondition("Id", db::FieldType::Id, db::Equal, 101));
        return s;
    }();
    const InsertedRowProbe<PartnerRow> stored = [](db::Connection& connection, const PartnerRow& version)
        -> std::optional<int64_t> {
        // The probe finds the version by its own Id and reports that Id when it is present.
        if (SelectFirstRow(connection, byId, *MakeIntValueNode(version.Id))) return int64_t{version.Id};
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, row, stored);
}

void PartnerPersistencySql::InsertPartnerVersionRows(std::span<const PartnerRow> rows) {
    static const InsertStatement<PartnerRow> statement(VisitPartnerFullVersionRow, db::InsertMode::Insert,
                                                       PartnerVersionTableName(),
                                                       PartnerVersionBulkInsertCollectionSize);
    // The rows are passed to BulkInsert as the span itself, with no vector built first.
    BulkInsert(*m_connection, statement, kPartnerClassName, rows);
}

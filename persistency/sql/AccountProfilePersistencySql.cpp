/*
 * Stores account profiles in the AccountProfile table through statements built once, as
 * function-local statics, and run on the borrowed connection. Column functions map each profile
 * member to its column, and VisitProfileData turns the settings column into AccountProfileData and
 * back through JSON. Each insert hands RunInsert a probe that finds a row already stored for the
 * same profile, by partner and name or by the profile's own id. An update reads the stored row,
 * merges the caller's specified members into it and writes the whole row back by Id.
 */
#include "persistency/sql/AccountProfilePersistencySql.h"

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/AccountProfileDataJson.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// NULL, a stored JSON null and the empty object (what the migration stores
// for a profile without settings) read as absent settings. Absent settings
// bind NULL, or with `emptyAsObject` the empty object.
void VisitProfileData(EntityColumnVisitor& visitor, OptionalValue<AccountProfileData>& data,
                      bool emptyAsObject = false) {
    // VisitWith pairs a reader lambda, used when a row is read, with a binder lambda, used when a
    // statement is bound, both on the one ProfileData column.
    visitor.VisitWith(
        "ProfileData",
        [&](int32_t n, const db::ResultSet& rows) {
            Json::Value json;
            db::ReadJson(n, json, rows);
            if (json.isNull() || (json.isObject() && json.empty())) {
                // Reset clears any settings already held in `data`, so a reused record never keeps
                // values from an earlier row.
                data.Reset();
                return;
            }
            // The parse goes into a local that is assigned only after
            // ReadAccountProfileDataFromJson returns, so a throw while parsing leaves `data` as it
            // was.
            AccountProfileData read;
            ReadAccountProfileDataFromJson(json, read);
            data = read;
        },
        [&](int32_t n, db::Statement& statement) {
            if (!data.IsPresent()) {
                if (emptyAsObject) {
                    // The empty object is bound as the plain string "{}", not through BindJson,
                    // which is the form the reader above takes for absent settings.
                    statement.SetString(n, "{}");
                } else {
                    statement.SetNull(n);
                }
                return;
            }
            Json::Value json;
            WriteAccountProfileDataToJson(data.Value(), json);
            db::BindJson(n, json, statement);
        });
}

// Has no Id column, so the insert lets the database choose the id and the update never rewrites
// it; the update finds its row through its own Id condition.
void AccountProfileInfoColumns(EntityColumnVisitor& visitor, AccountProfileInfo& profile) {
    visitor.Visit("PartnerId", profile.PartnerId);
    visitor.Visit("Name", profile.Name);
    visitor.Visit("Version", profile.Version);
    VisitProfileData(visitor, profile.ProfileData);
}

// Used by every select, so each profile read carries its Id.
void AccountProfileInfoColumnsWithId(EntityColumnVisitor& visitor, AccountProfileInfo& profile) {
    visitor.Visit("Id", profile.Id);
    AccountProfileInfoColumns(visitor, profile);
}

// The migration's columns: a profile whose settings memo is empty gets the
// empty object, since the column is NOT NULL.
void MigratedProfileColumns(EntityColumnVisitor& visitor, AccountProfileInfo& profile) {
    visitor.Visit("Id", profile.Id);
    visitor.Visit("PartnerId", profile.PartnerId);
    visitor.Visit("Name", profile.Name);
    visitor.Visit("Version", profile.Version);
    // Same columns as AccountProfileInfoColumnsWithId, but absent settings are written as "{}"
    // instead of NULL.
    VisitProfileData(visitor, profile.ProfileData, true);
}

// `column` names the single equality condition, bound to placeholder 101 as an id-typed value;
// nullptr builds an unconditioned select over every row.
SelectStatement<AccountProfileInfo> ProfileSelect(const char* column) {
    SelectStatement<AccountProfileInfo> s(AccountProfileInfoColumnsWithId, AccountProfileTableName());
    if (column != nullptr) {
        s.Query->SetCondition(MakeEqualCondition(AccountProfileTableName(), column, db::FieldType::Id, 101));
    }
    return s;
}

// Marked noreturn so callers can stop at the check without a return path of their own.
[[noreturn]] void ThrowProfileNotFound(int32_t id) {
    ThrowEntityNotFound(MessageStream() << "Account Profile #" << id << " not found in the database");
}

}  // namespace

AccountProfilePersistencySql::AccountProfilePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t AccountProfilePersistencySql::AddAccountProfile(const AccountProfileInfo& profile) {
    // Both statics are built on the first call and then shared by every instance and every later
    // call.
    static const InsertStatement<AccountProfileInfo> statement(AccountProfileInfoColumns, db::InsertMode::Insert,
                                                               AccountProfileTableName());
    // Placeholder 101 takes the partner and 102 the name, the order in which MakeBoundPairNode
    // binds them.
    static const auto byName = [] {
        SelectStatement<AccountProfileInfo> s(AccountProfileInfoColumnsWithId, AccountProfileTableName());
        s.Query->SetCondition(
            MakeAndCondition(MakeEqualCondition(AccountProfileTableName(), "PartnerId", db::FieldType::Id, 101),
                             MakeEqualCondition(AccountProfileTableName(), "Name", db::FieldType::Text, 102)));
        return s;
    }();
    // Names are unique within a partner, so a profile stored before the
    // server went away is found by partner and name.
    const InsertedRowProbe<AccountProfileInfo> stored = [](db::Connection& connection,
                                                          const AccountProfileInfo& row) -> std::optional<int64_t> {
        // An absent partner or name is probed as 0 or the empty string.
        const int32_t partner = row.PartnerId.IsPresent() ? row.PartnerId.Value() : 0;
        const std::string name = row.Name.IsPresent() ? row.Name.Value().Get() : std::string();
        const std::optional<AccountProfileInfo> found =
            SelectFirstRow(connection, byName, *MakeBoundPairNode(partner, name));
        // The probe reports the found row's Id, which byName reads because it uses the with-Id
        // columns.
        if (found) return int64_t{found->Id.Value()};
        return std::nullopt;
    };
    // The id that RunInsert returns as int64 is narrowed to the interface's int32.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, profile, stored));
}

void AccountProfilePersistencySql::UpdateAccountProfile(const AccountProfileInfo& profile) {
    static const auto read = ProfileSelect("Id");
    static const auto write = [] {
        UpdateStatement<AccountProfileInfo> s(MustAffectRow, AccountProfileInfoColumns, AccountProfileTableName());
        s.Query->SetCondition(MakeEqualCondition(AccountProfileTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    std::optional<AccountProfileInfo> stored = SelectFirstRow(*m_connection, read, *MakeOptionalValueNode(profile.Id));
    // An update whose Id is absent is reported as profile #0.
    if (!stored) ThrowProfileNotFound(profile.Id.IsPresent() ? profile.Id.Value() : 0);
    // Only the members present in `profile` replace stored ones; every member it leaves
    // unspecified keeps its stored value.
    stored->ApplySpecified(profile);
    // The write goes to the same Id as the read, and it runs as a separate statement after it.
    RunUpdate(*m_connection, write, *MakeOptionalValueNode(profile.Id), *stored);
}

void AccountProfilePersistencySql::RemoveAccountProfile(int32_t id) {
    static const DeleteStatement statement = [] {
        // Built with MustAffectRow, as the update is, unlike the statistics statements that use
        // NoRowCheck.
        DeleteStatement s(MustAffectRow, AccountProfileTableName());
        s.Query->SetCondition(MakeEqualCondition(AccountProfileTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

AccountProfileInfo AccountProfilePersistencySql::GetAccountProfile(int32_t id) {
    static const auto statement = ProfileSelect("Id");
    const std::optional<AccountProfileInfo> profile = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!profile) ThrowProfileNotFound(id);
    return *profile;
}

IAccountProfilePersistency::ProfileIterator AccountProfilePersistencySql::EnumeratePartnerAccountProfiles(
    int32_t partnerId) {
    // PartnerId is compared as an id-typed value, through the same ProfileSelect helper that reads
    // by Id.
    static const auto statement = ProfileSelect("PartnerId");
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

IAccountProfilePersistency::ProfileIterator AccountProfilePersistencySql::EnumerateAccountProfiles() {
    // No condition means no placeholders, so nothing is bound.
    static const auto statement = ProfileSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

void AccountProfilePersistencySql::AddAccountProfileWithId(const AccountProfileInfo& profile) {
    // Uses MigratedProfileColumns, so the caller's Id is written into the row.
    static const InsertStatement<AccountProfileInfo> statement(MigratedProfileColumns, db::InsertMode::Insert,
                                                               AccountProfileTableName());
    static const auto byId = ProfileSelect("Id");
    const InsertedRowProbe<AccountProfileInfo> stored = [](db::Connection& connection,
                                                          const AccountProfileInfo& row) -> std::optional<int64_t> {
        // A profile without an Id never matches; one whose Id is already in the table counts as
        // stored, and that Id is returned.
        if (row.Id.IsPresent() && SelectFirstRow(connection, byId, *MakeOptionalValueNode(row.Id))) {
            return int64_t{row.Id.Value()};
        }
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, profile, stored);
}

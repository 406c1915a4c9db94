/*
 * Stores user views in the user view table and, in the current view table, the view each user has
 * chosen. A view's settings are kept in one JSON column. Its type separates the custom views that
 * belong to one user from the predefined views that every user shares. Removing a view first
 * deletes the current-view entries that refer to it. Modification reads the stored view, merges
 * the specified members and writes the data columns back.
 */
#include "persistency/sql/UserSettingsPersistencySql.h"

#include <json/value.h>

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/ViewSettingsJson.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// A set view is stored as its JSON object, an empty one as "{}" (the column
// is NOT NULL); an unset view binds NULL. A read view is always set.
void VisitUserViewSettings(EntityColumnVisitor& visitor, OptionalValue<UserSettingsView>& view) {
    visitor.VisitWith(
        "Settings",
        [&](int32_t n, const db::ResultSet& row) {
            // A read always leaves the view present, even when the JSON is empty.
            Json::Value json;
            db::ReadJson(n, json, row);
            UserSettingsView read;
            ViewSettingsJson::Read(json, read);
            view = read;
        },
        [&](int32_t n, db::Statement& statement) {
            if (!view.IsPresent()) {
                statement.SetNull(n);
                return;
            }
            Json::Value json;
            ViewSettingsJson::Write(view.Value(), json);
            // A null or empty Json::Value would otherwise produce no object text, so it is
            // replaced with "{}".
            if (json.isNull() || json.empty()) {
                statement.SetString(n, "{}");
            } else {
                db::BindJson(n, json, statement);
            }
        });
}

void VisitUserViewType(EntityColumnVisitor& visitor, OptionalValue<UserViewType::Enum>& type) {
    visitor.VisitWith(
        "ViewType",
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, row);
            // The view type is reset first so that a NULL column leaves it absent instead of
            // keeping the previous value.
            type.Reset();
            if (raw.IsPresent()) type = static_cast<UserViewType::Enum>(raw.Value());
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            if (type.IsPresent()) raw = static_cast<int32_t>(type.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
}

// Id is left out so that AddUserSettings lets the database assign it and the update never rewrites
// it.
void VisitUserViewDataColumns(EntityColumnVisitor& visitor, UserSettingsInfo& settings) {
    visitor.Visit("UserId", settings.UserId);
    visitor.Visit("Name", settings.Name);
    VisitUserViewType(visitor, settings.Type);
    VisitUserViewSettings(visitor, settings.View);
}

void VisitUserViewColumns(EntityColumnVisitor& visitor, UserSettingsInfo& settings) {
    visitor.Visit("Id", settings.Id);
    VisitUserViewDataColumns(visitor, settings);
}

void VisitCurrentUserViewColumns(EntityColumnVisitor& visitor, CurrentUserSettingsInfo& current) {
    visitor.Visit("UserId", current.UserId);
    visitor.Visit("UserViewId", current.UserSettingsId);
}

db::ConditionNodePtr UserViewColumnEquals(const std::string& table, const char* column) {
    // The comparison is always against an Id-typed value, whether the column is Id, UserId or
    // UserViewId.
    return MakeEqualCondition(table, column, db::FieldType::Id, 101);
}

db::ConditionNodePtr UserViewTypeIs(UserViewType::Enum type) {
    return MakeColumnValueCondition(db::Equal, UserViewTableName(), "ViewType", db::FieldType::Enumeration, type);
}

SelectStatement<UserSettingsInfo> UserViewSelect(db::ConditionNodePtr condition, bool inIdOrder) {
    SelectStatement<UserSettingsInfo> s(VisitUserViewColumns, UserViewTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    // Only the enumerations pass true. Lookups by id return a single row and need no order.
    if (inIdOrder) SetOrderByItems(*s.Query, {{UserViewTableName(), "Id", 0}});
    return s;
}

SelectStatement<CurrentUserSettingsInfo> CurrentUserViewSelect(db::ConditionNodePtr condition) {
    SelectStatement<CurrentUserSettingsInfo> s(VisitCurrentUserViewColumns, CurrentUserViewTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

}  // namespace

UserSettingsPersistencySql::UserSettingsPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t UserSettingsPersistencySql::AddUserSettings(const UserSettingsInfo& settings) {
    static const InsertStatement<UserSettingsInfo> statement(VisitUserViewDataColumns, db::InsertMode::Insert,
                                                             UserViewTableName());
    // Returns the id the database assigned, narrowed to int32.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, settings));
}

void UserSettingsPersistencySql::InsertWithId(const UserSettingsInfo& settings) {
    static const InsertStatement<UserSettingsInfo> statement(VisitUserViewColumns, db::InsertMode::Insert,
                                                             UserViewTableName());
    // Unlike AddUserSettings, the statement includes Id, so the row keeps the id it was given.
    RunInsert(*m_connection, statement, settings);
}

UserSettingsInfo UserSettingsPersistencySql::GetUserSettingsById(int32_t id) {
    static const auto statement = UserViewSelect(UserViewColumnEquals(UserViewTableName(), "Id"), false);
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "User settings #" << id << " not found in the database");
    return *row;
}

void UserSettingsPersistencySql::ModifyUserSettings(const UserSettingsInfo& settings) {
    static const auto statement = [] {
        UpdateStatement<UserSettingsInfo> s(MustAffectRow, VisitUserViewDataColumns, UserViewTableName());
        s.Query->SetCondition(UserViewColumnEquals(UserViewTableName(), "Id"));
        return s;
    }();
    // Throws not-found before any write when the id is unknown. Members not specified in settings
    // keep their stored values.
    UserSettingsInfo stored = GetUserSettingsById(settings.Id.Value());
    stored.ApplySpecified(settings);
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(stored.Id), stored);
}

void UserSettingsPersistencySql::RemoveUserSettings(int32_t id) {
    static const auto currentEntries = [] {
        DeleteStatement s(NoRowCheck, CurrentUserViewTableName());
        s.Query->SetCondition(UserViewColumnEquals(CurrentUserViewTableName(), "UserViewId"));
        return s;
    }();
    static const auto view = [] {
        DeleteStatement s(MustAffectRow, UserViewTableName());
        s.Query->SetCondition(UserViewColumnEquals(UserViewTableName(), "Id"));
        return s;
    }();
    // Current entries are deleted first so that no user is left pointing at a view that is gone.
    // These entries may not exist (NoRowCheck), but the view itself must.
    RunAtomically(*m_connection, "RemoveUserSettings", [&] {
        RunDelete(*m_connection, currentEntries, *MakeIntValueNode(id));
        RunDelete(*m_connection, view, *MakeIntValueNode(id));
    });
}

IUserSettingsPersistency::UserSettingsIterator UserSettingsPersistencySql::EnumerateUserSettingsByUserId(
    int32_t userId) {
    static const auto statement = UserViewSelect(
        MakeAndCondition(UserViewTypeIs(UserViewType::Custom), UserViewColumnEquals(UserViewTableName(), "UserId")),
        true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(userId));
}

IUserSettingsPersistency::UserSettingsIterator UserSettingsPersistencySql::EnumeratePredefinedUserSettings() {
    static const auto statement = UserViewSelect(UserViewTypeIs(UserViewType::Predefined), true);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

IUserSettingsPersistency::UserSettingsIterator UserSettingsPersistencySql::EnumerateAllUserSettings() {
    static const auto statement = UserViewSelect(nullptr, false);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

void UserSettingsPersistencySql::SetCurrentUserSettings(const CurrentUserSettingsInfo& settings) {
    static const InsertStatement<CurrentUserSettingsInfo> statement(
        VisitCurrentUserViewColumns, db::InsertMode::InsertOrUpdate, CurrentUserViewTableName());
    RunInsert(*m_connection, statement, settings);
}

OptionalValue<CurrentUserSettingsInfo> UserSettingsPersistencySql::GetCurrentUserSettings(int32_t userId) {
    static const auto statement = CurrentUserViewSelect(UserViewColumnEquals(CurrentUserViewTableName(), "UserId"));
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(userId));
    // A user without a current entry gives an absent value wrapping a default info, not an
    // exception.
    if (!row) return OptionalValue<CurrentUserSettingsInfo>::Absent(CurrentUserSettingsInfo{});
    return *row;
}

void UserSettingsPersistencySql::RemoveCurrentUserSettings(int32_t userId) {
    static const auto statement = [] {
        // MustAffectRow applies here, so a user with no current entry matches no row.
        DeleteStatement s(MustAffectRow, CurrentUserViewTableName());
        s.Query->SetCondition(UserViewColumnEquals(CurrentUserViewTableName(), "UserId"));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(userId));
}

ICurrentUserSettingsPersistency::CurrentUserSettingsIterator
UserSettingsPersistencySql::EnumerateAllCurrentUserSettings() {
    static const auto statement = CurrentUserViewSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

ICurrentUserSettingsPersistency::CurrentUserSettingsIterator
UserSettingsPersistencySql::EnumerateCurrentUserSettingsBySetId(int32_t setId) {
    // Lists the users whose current view is setId, that is, the entries RemoveUserSettings deletes
    // for that view.
    static const auto statement =
        CurrentUserViewSelect(UserViewColumnEquals(CurrentUserViewTableName(), "UserViewId"));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(setId));
}

#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/ICurrentUserSettingsPersistency.h"
#include "persistency/interfaces/IUserSettingsPersistency.h"

// The users' saved views (table "UserView", the settings as JSON) and each
// user's current view (table "CurrentUserView", one row a user). The
// connection is borrowed.
class UserSettingsPersistencySql : public IUserSettingsPersistency, public ICurrentUserSettingsPersistency {
public:
    explicit UserSettingsPersistencySql(db::Connection& connection);

    int32_t AddUserSettings(const UserSettingsInfo& settings) override;
    UserSettingsInfo GetUserSettingsById(int32_t id) override;
    // Writes the members the record specifies over the stored view.
    void ModifyUserSettings(const UserSettingsInfo& settings) override;
    // Removes the current-view entries naming the view and then the view,
    // in one transaction (the caller's when it holds one).
    void RemoveUserSettings(int32_t id) override;
    // The user's custom views, in Id order.
    UserSettingsIterator EnumerateUserSettingsByUserId(int32_t userId) override;
    // In Id order.
    UserSettingsIterator EnumeratePredefinedUserSettings() override;
    UserSettingsIterator EnumerateAllUserSettings() override;

    void SetCurrentUserSettings(const CurrentUserSettingsInfo& settings) override;
    OptionalValue<CurrentUserSettingsInfo> GetCurrentUserSettings(int32_t userId) override;
    void RemoveCurrentUserSettings(int32_t userId) override;
    CurrentUserSettingsIterator EnumerateAllCurrentUserSettings() override;
    CurrentUserSettingsIterator EnumerateCurrentUserSettingsBySetId(int32_t setId) override;

    // Stores the view with its own Id (the migration keeps ids).
    void InsertWithId(const UserSettingsInfo& settings);

private:
    db::Connection* m_connection;
};

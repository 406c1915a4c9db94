/*
 * Declares two codebase-backed stores for view settings: one for saved views keyed by their own
 * id, and one for the current view of each user keyed by user id. Each class owns a
 * CodeBaseEnvironment and a table created from it. Every operation locks the environment's mutex
 * and opens the table before using it.
 */
#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/ICurrentUserSettingsPersistency.h"
#include "persistency/interfaces/IUserSettingsPersistency.h"

// Users' saved views in the table "user_settings"; Open converts files of
// the two older structures.
class CustomUserSettingsPersistencyCodeBase : public IUserSettingsPersistency, public ICodeBaseTableOpener {
public:
    // Creates the environment and the table but does not open the file; Open or the first
    // operation does that.
    explicit CustomUserSettingsPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~CustomUserSettingsPersistencyCodeBase() override;
    CustomUserSettingsPersistencyCodeBase(const CustomUserSettingsPersistencyCodeBase&) = delete;
    CustomUserSettingsPersistencyCodeBase& operator=(const CustomUserSettingsPersistencyCodeBase&) = delete;

    int32_t AddUserSettings(const UserSettingsInfo& settings) override;
    UserSettingsInfo GetUserSettingsById(int32_t id) override;
    void ModifyUserSettings(const UserSettingsInfo& settings) override;
    void RemoveUserSettings(int32_t id) override;
    UserSettingsIterator EnumerateUserSettingsByUserId(int32_t userId) override;
    UserSettingsIterator EnumeratePredefinedUserSettings() override;
    UserSettingsIterator EnumerateAllUserSettings() override;
    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

private:
    void EnsureOpen();
    // Seeks the id on Id_tag and throws entity-not-found when it is missing.
    void FindSettings(int32_t id);

    // Created in the constructor and destroyed explicitly in the destructor, after m_table has
    // been released.
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    // Shared because enumerators are given this pointer and can outlive the call that built them.
    std::shared_ptr<CodeBaseTable> m_table;
};

// The current view of each user in the table "current_user_settings".
class CurrentUserSettingsPersistencyCodeBase : public ICurrentUserSettingsPersistency, public ICodeBaseTableOpener {
public:
    // Uses the same ownership as the saved-views class, but its Open only opens the table with the
    // current structure.
    explicit CurrentUserSettingsPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~CurrentUserSettingsPersistencyCodeBase() override;
    CurrentUserSettingsPersistencyCodeBase(const CurrentUserSettingsPersistencyCodeBase&) = delete;
    CurrentUserSettingsPersistencyCodeBase& operator=(const CurrentUserSettingsPersistencyCodeBase&) = delete;

    void SetCurrentUserSettings(const CurrentUserSettingsInfo& settings) override;
    OptionalValue<CurrentUserSettingsInfo> GetCurrentUserSettings(int32_t userId) override;
    void RemoveCurrentUserSettings(int32_t userId) override;
    CurrentUserSettingsIterator EnumerateAllCurrentUserSettings() override;
    CurrentUserSettingsIterator EnumerateCurrentUserSettingsBySetId(int32_t setId) override;
    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};

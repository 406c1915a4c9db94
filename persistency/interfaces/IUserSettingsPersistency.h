#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/UserSettingsInfo.h"

// The saved views of users. A missing view is reported by an exception.
class IUserSettingsPersistency {
public:
    using UserSettingsIterator = std::unique_ptr<IForwardIterator<UserSettingsInfo>>;

    // The record's own Id is ignored; returns the new view's id.
    virtual int32_t AddUserSettings(const UserSettingsInfo& settings) = 0;
    virtual UserSettingsInfo GetUserSettingsById(int32_t id) = 0;
    virtual void ModifyUserSettings(const UserSettingsInfo& settings) = 0;
    virtual void RemoveUserSettings(int32_t id) = 0;
    virtual UserSettingsIterator EnumerateUserSettingsByUserId(int32_t userId) = 0;
    // Every view of type Predefined.
    virtual UserSettingsIterator EnumeratePredefinedUserSettings() = 0;
    virtual UserSettingsIterator EnumerateAllUserSettings() = 0;
    virtual ~IUserSettingsPersistency() = default;
};

#pragma once

#include <cstdint>
#include <memory>

#include "core/logging/OptionalValue.h"
#include "core/util/IForwardIterator.h"
#include "model/UserSettingsInfo.h"

// Which saved view is current for each user: at most one record a user.
class ICurrentUserSettingsPersistency {
public:
    using CurrentUserSettingsIterator = std::unique_ptr<IForwardIterator<CurrentUserSettingsInfo>>;

    // Replaces the user's record or adds one.
    virtual void SetCurrentUserSettings(const CurrentUserSettingsInfo& settings) = 0;
    // Absent when the user has no record.
    virtual OptionalValue<CurrentUserSettingsInfo> GetCurrentUserSettings(int32_t userId) = 0;
    // A user without a record is reported by an exception.
    virtual void RemoveCurrentUserSettings(int32_t userId) = 0;
    virtual CurrentUserSettingsIterator EnumerateAllCurrentUserSettings() = 0;
    virtual CurrentUserSettingsIterator EnumerateCurrentUserSettingsBySetId(int32_t setId) = 0;
    virtual ~ICurrentUserSettingsPersistency() = default;
};

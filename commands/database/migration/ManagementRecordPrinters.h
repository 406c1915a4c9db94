#pragma once

#include <ostream>

#include "model/AccountProfileInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/NotificationRecords.h"
#include "model/NotificationRule.h"
#include "model/UserSettingsInfo.h"
#include "model/ViewDeliveryInfo.h"

// Text forms of more records the migration moves (users and storage nodes
// print through their own operators). No secret and no body appears: a
// profile is named by its keys only, since its data may hold a password.
std::ostream& operator<<(std::ostream& stream, const UserSettingsInfo& settings);
std::ostream& operator<<(std::ostream& stream, const CurrentUserSettingsInfo& settings);
std::ostream& operator<<(std::ostream& stream, const StorageNodeEnvironmentInfo& environment);
std::ostream& operator<<(std::ostream& stream, const AccountProfileInfo& profile);
std::ostream& operator<<(std::ostream& stream, const NotificationRule& rule);
std::ostream& operator<<(std::ostream& stream, const NotificationInactiveRule& rule);
std::ostream& operator<<(std::ostream& stream, const ViewDeliveryInfo& delivery);
std::ostream& operator<<(std::ostream& stream, const NotificationQueueItem& item);

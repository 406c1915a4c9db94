#pragma once

#include <ostream>

#include "model/AccountProfileInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/NotificationRecords.h"
#include "model/NotificationRule.h"
#include "model/UserSettingsInfo.h"
#include "model/ViewDeliveryInfo.h"

// Text forms of more records the migration moves (users and storage nodes
// print through their own operators). Settings, views and profiles print
// as their JSON, indented over several lines; a profile's mirror-storage
// password is masked first.
std::ostream& operator<<(std::ostream& stream, const UserSettingsInfo& settings);
std::ostream& operator<<(std::ostream& stream, const CurrentUserSettingsInfo& settings);
std::ostream& operator<<(std::ostream& stream, const StorageNodeEnvironmentInfo& environment);
std::ostream& operator<<(std::ostream& stream, const AccountProfileInfo& profile);
std::ostream& operator<<(std::ostream& stream, const NotificationRule& rule);
std::ostream& operator<<(std::ostream& stream, const NotificationInactiveRule& rule);
std::ostream& operator<<(std::ostream& stream, const ViewDeliveryInfo& delivery);
std::ostream& operator<<(std::ostream& stream, const NotificationQueueItem& item);

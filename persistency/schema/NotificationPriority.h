#pragma once

#include <cstdint>

// The order of the notification queue: lower values are sent first.
namespace NotificationPriority {
enum Enum : int32_t { PasswordReset = 100, Dashboard = 200 };
}  // namespace NotificationPriority

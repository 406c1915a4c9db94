#pragma once

#include <cstdint>
#include <string>

// The small enumerations of the statistics side of the domain model.

// Groups of product features; the text of a sub-group is a path below its parent.
namespace FeatureGroup {
enum Enum : int32_t {
    None = 0,
    BackupPlugins = 1,
    ClientPlatform = 2,
    LimitedToOs = 3,
    LimitedToWindowsOs = 4,
    Gui = 5,
    HistoryLimits = 6,
    HistoryLimitsPerPlugin = 7,
    Performance = 8,
    Security = 9,
    Selection = 10,
    VMware = 11,
};
}  // namespace FeatureGroup

std::string FeatureGroupToString(int32_t group);
// Exact match of the path text; asserts and gives None for an unknown text.
FeatureGroup::Enum FeatureGroupFromString(const std::string& text);

namespace SpecialNumber {
enum Enum : int32_t { Unlimited = -1 };
}  // namespace SpecialNumber

// "-1" for the special number; asserts and gives "Undefined" for any other value.
std::string SpecialNumberToString(int32_t number);

// The type of a statistics field's value; Undefined marks an empty descriptor.
namespace StatisticsFieldType {
enum Enum : int32_t {
    Undefined = 0,
    String = 1,
    IntNumber = 2,
    Time = 3,
    RealNumber = 4,
    Size = 5,
    Status = 6,
    Bitmask = 7,
    ColorBar = 8,
};
}  // namespace StatisticsFieldType

std::string StatisticsFieldTypeToString(int32_t type);

namespace StatisticsType {
enum Enum : int32_t { Undefined = 0, Backup = 1, Restore = 2 };
}  // namespace StatisticsType

std::string StatisticsTypeToString(int32_t type);

// The kind of a block in a cabinet.
namespace BlockType {
enum Enum : int32_t {
    Undefined = 0,
    NonBlockable = 1,
    FirstVersion = 2,
    GeneralPurpose = 3,
    GeneralPurposeSnip = 4,
    NonBlockableSnip = 5,
    Patch = 6,
    NoContent = 7,
};
}  // namespace BlockType

// "Unknown" (after an assertion) for values outside the enumeration.
std::string BlockTypeToString(int32_t type);

namespace SessionType {
enum Enum : int32_t {
    Undefined = 0,
    Backup = 1,
    Restore = 2,
    ContinuousDataProtection = 3,
    Cleaning = 4,
    ConsistencyCheck = 5,
    Scanning = 6,
    StandbyImageBackup = 7,
};
}  // namespace SessionType

std::string SessionTypeToString(int32_t type);
SessionType::Enum SessionTypeFromString(const std::string& text);

namespace SessionState {
enum Enum : int32_t {
    Undefined = 0,
    InProcess = 1,
    Failed = 2,
    Aborted = 3,
    Limited = 4,
    Completed = 5,
    Interrupted = 6,
    NotStarted = 7,
    CompletedWithErrors = 8,
    InProcessWithFaults = 9,
    OverQuota = 10,
    NoSelection = 11,
    Restarted = 12,
    Blocked = 13,
    SkippedObsolete = 14,
};
}  // namespace SessionState

std::string SessionStateToString(int32_t state);
// "Skipped" reads as Limited as well.
SessionState::Enum SessionStateFromString(const std::string& text);

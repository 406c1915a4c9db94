#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "base/Fraction.h"
#include "model/RecordBasics.h"

// The enumerations of an account profile; the names are also their JSON texts.
namespace ProfileLanguage {
enum Enum : int32_t {
    Undefined = -1,
    en = 0,
    nl = 1,
    ru = 2,
    de = 3,
    es = 4,
    fr = 5,
    hu = 6,
    it = 7,
    sv = 8,
    ja = 9,
    pt = 10,
    ko = 11,
    pl = 12,
    da = 13,
    no = 14,
    nb = 15,
    fi = 16,
    zhTW = 17,
    zhCN = 18,
};
}  // namespace ProfileLanguage

namespace DayOfWeek {
enum Enum : int32_t {
    Undefined = -1,
    Sunday = 0,
    Monday = 1,
    Tuesday = 2,
    Wednesday = 3,
    Thursday = 4,
    Friday = 5,
    Saturday = 6,
    Count = 7,
};
}  // namespace DayOfWeek

namespace ProfileDataSource {
enum Enum : int32_t {
    Undefined = 0,
    WorkstationFileSystem = 1,
    ServerFileSystem = 2,
    SystemState = 3,
    NetworkShares = 4,
    MsSql = 5,
    Exchange = 6,
    VMWare = 7,
    SharePoint = 8,
    Oracle = 9,
    HyperV = 10,
    MySql = 11,
    Count = 12,
};
}  // namespace ProfileDataSource

namespace DataSourceSelectionPolicy {
enum Enum : int32_t {
    Undefined = 0,
    Force = 1,
    ForceIfExists = 2,
    AllowedManualConfiguration = 3,
    Forbidden = 4,
};
}  // namespace DataSourceSelectionPolicy

namespace SelectionModificationPolicy {
enum Enum : int32_t { Undefined = 0, ForbidAnyModification = 1, AllowExpandManual = 2 };
}  // namespace SelectionModificationPolicy

namespace LocalMirraneMode {
enum Enum : int32_t { Undefined = 0, LocalDrive = 1, NetworkShare = 2 };
}  // namespace LocalMirraneMode

namespace DataThroughputUnit {
enum Enum : int32_t { Undefined = 0, KBits = 1, MBits = 2 };
}  // namespace DataThroughputUnit

namespace BandwidthLimitType {
enum Enum : int32_t { Undefined = 0, Frozed = 1, Fixed = 2, UnLimited = 3 };
}  // namespace BandwidthLimitType

namespace AutomaticSelectionPolicy {
enum Enum : int32_t { Undefined = 0, Disabled = 1, EnableForWorkstationFileSystem = 2 };
}  // namespace AutomaticSelectionPolicy

namespace AutoUpdatePolicy {
enum Enum : int32_t { Undefined = 0, Default = 1, NextSaturdayAfter6AM = 2, AfterSystemRestart = 3 };
}  // namespace AutoUpdatePolicy

namespace BackupFrequency {
enum Enum : int32_t {
    Undefined = 0,
    Every5Minutes = 1,
    Every10Minutes = 2,
    Every15Minutes = 3,
    Every30Minutes = 4,
    Every1Hour = 5,
    Every2Hours = 6,
    Every4Hours = 7,
    Every6Hours = 8,
    Every12Hours = 9,
    Every24Hours = 10,
};
}  // namespace BackupFrequency

using DayOfWeekSet = EnumBitSet<DayOfWeek::Enum, DayOfWeek::Count>;
using ProfileDataSourceSet = EnumBitSet<ProfileDataSource::Enum, ProfileDataSource::Count>;

// A time-of-day span (a duration since midnight), 0/1 by default.
inline Fraction ZeroTimeOfDaySpan() { return Fraction(0, 1); }

struct TimeOfDay {
    int32_t Hour = 0;
    int32_t Minute = 0;

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct TimeOfDayInterval {
    TimeOfDay LowerBound;
    TimeOfDay UpperBound;

    friend bool operator==(const TimeOfDayInterval&, const TimeOfDayInterval&) = default;
};

struct BackupScheduleItem {
    OptionalNonEmptyString Name;
    TimeOfDayInterval FireTimeInterval;
    DayOfWeekSet DayOfWeekCollection;
    ProfileDataSourceSet DataSourceCollection;

    friend bool operator==(const BackupScheduleItem&, const BackupScheduleItem&) = default;
};

struct BackupDataSourceSetting {
    DataSourceSelectionPolicy::Enum Policy = DataSourceSelectionPolicy::Undefined;
    // The selected items; each is "Selection" in the JSON form.
    std::vector<OptionalNonEmptyString> SelectionCollection;
    ProfileDataSource::Enum DataSource = ProfileDataSource::Undefined;
    NameText ExclusionFilter;
    SelectionModificationPolicy::Enum SelectionModification = SelectionModificationPolicy::Undefined;

    friend bool operator==(const BackupDataSourceSetting&, const BackupDataSourceSetting&) = default;
};

// The local copy of backups.
struct LocalMirraneSettings {
    ::LocalMirraneMode::Enum LocalMirraneMode = ::LocalMirraneMode::Undefined;
    // A folder or share path.
    OptionalNonEmptyString Location;
    NameText UserName;
    NameText Password;

    friend bool operator==(const LocalMirraneSettings&, const LocalMirraneSettings&) = default;
};

struct DataThroughputLimit {
    OptionalValue<::DataThroughputUnit::Enum> DataThroughputUnit;
    BandwidthLimitType::Enum LimitType = BandwidthLimitType::Undefined;
    OptionalValue<int32_t> DataThroughputInKBits;

    friend bool operator==(const DataThroughputLimit&, const DataThroughputLimit&) = default;
};

struct BandwidthSettings {
    // When the limit applies.
    TimeOfDayInterval ApplicationTime;
    // Data sources the limit does not apply to.
    OptionalValue<ProfileDataSourceSet> CanceledDataSourceCollection;
    // Days without a limit.
    OptionalValue<DayOfWeekSet> UnlimitedDayOfWeekCollection;
    ::DataThroughputLimit DataThroughputLimit;

    friend bool operator==(const BandwidthSettings&, const BandwidthSettings&) = default;
};

struct HighFrequentScheduleItem {
    ProfileDataSource::Enum PluginId = ProfileDataSource::Undefined;
    BackupFrequency::Enum Frequency = BackupFrequency::Undefined;
    bool DoNotStartDuringWorkingHours = false;
    Fraction TimeOfFirstBackup = ZeroTimeOfDaySpan();

    friend bool operator==(const HighFrequentScheduleItem&, const HighFrequentScheduleItem&) = default;
};

struct WorkingHours {
    Fraction StartTime = ZeroTimeOfDaySpan();
    Fraction EndTime = ZeroTimeOfDaySpan();
    DayOfWeekSet Days;

    friend bool operator==(const WorkingHours&, const WorkingHours&) = default;
};

struct HighFrequentBackupSchedule {
    std::vector<HighFrequentScheduleItem> BackupScheduleItems;
    ::WorkingHours WorkingHours;

    friend bool operator==(const HighFrequentBackupSchedule&,
                           const HighFrequentBackupSchedule&) = default;
};

// The backup settings of an account profile.
struct AccountProfileData {
    NameText TemporaryFolderPath;
    OptionalValue<ProfileLanguage::Enum> Language;
    OptionalValue<std::vector<BackupScheduleItem>> BackupSchedule;
    OptionalValue<std::vector<BackupDataSourceSetting>> BackupDataSourceSettings;
    OptionalValue<::LocalMirraneSettings> LocalMirraneSettings;
    OptionalValue<::BandwidthSettings> BandwidthSettings;
    OptionalValue<::AutomaticSelectionPolicy::Enum> AutomaticSelection;
    OptionalValue<::AutoUpdatePolicy::Enum> AutoUpdatePolicy;
    OptionalValue<::HighFrequentBackupSchedule> HighFrequentBackupSchedule;

    friend bool operator==(const AccountProfileData&, const AccountProfileData&) = default;
};

// Text forms for logs and diagnostics; the mirror password shows as "***".
std::ostream& operator<<(std::ostream& stream, const LocalMirraneSettings& settings);
std::ostream& operator<<(std::ostream& stream, const AccountProfileData& data);

/*
 * Moves the management and notification tables one record at a time from CodeBase persistencies
 * into SQL ones. Most tables go through MigrateRecordByRecord, which is given a topic, a flag, a
 * factory for the source iterator and a lambda that inserts one record. Users are adapted from
 * pair rows so that each record carries its deleted flag. Profiles go through a loop that retries
 * with a new name on a duplicate key. The notification queue has its own loop: it filters items by
 * a configured start timestamp and hands each failed insert, with its item, to a
 * MigrationErrorCollector.
 */
#include "commands/database/migration/ManagementTableMigrators.h"

#include <charconv>

#include "commands/database/ConsoleLogRecord.h"
#include "commands/database/migration/ManagementRecordPrinters.h"
#include "commands/database/migration/MigrationOptions.h"
#include "commands/database/migration/MigrationRecordPrinters.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "db/DbExceptions.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "persistency/interfaces/INotificationRulePersistency.h"
#include "persistency/interfaces/IStorageNodePersistency.h"
#include "persistency/sql/AccountProfilePersistencySql.h"
#include "persistency/sql/NotificationQueuePersistencySql.h"
#include "persistency/sql/NotificationRulePersistencySql.h"
#include "persistency/sql/StorageNodeEnvironmentPersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"
#include "persistency/sql/UserSettingsPersistencySql.h"
#include "persistency/sql/ViewDeliveryPersistencySql.h"

namespace {

// A user with the deleted flag of its CodeBase row.
struct MigratedUser {
    UserInfo user;
    bool deleted = false;
};

// Deleted users print with " (deleted)" appended.
std::ostream& operator<<(std::ostream& stream, const MigratedUser& row) {
    return stream << row.user << (row.deleted ? " (deleted)" : "");
}

class MigratedUserIterator : public IForwardIterator<MigratedUser> {
public:
    explicit MigratedUserIterator(std::unique_ptr<IPairForwardIterator<UserInfo, bool>> rows)
        : m_rows(std::move(rows)) {}
    // Fills both parts of the item from one pair row; returns false once the source rows run out.
    bool Next(MigratedUser& item) override { return m_rows->Next(item.user, item.deleted); }

private:
    std::unique_ptr<IPairForwardIterator<UserInfo, bool>> m_rows;
};

std::string ProfileKeyText(const AccountProfileInfo& profile) {
    // An absent id prints as Undefined.
    const auto number = [](const OptionalValue<int32_t>& value) {
        return value.IsPresent() ? std::to_string(value.Value()) : std::string("Undefined");
    };
    // The closing parenthesis is left to the caller, which adds ") skipped ..." or ", Name:
    // ...\")".
    return "AccountProfile(Id: " + number(profile.Id) + ", PartnerId: " + number(profile.PartnerId);
}

void WriteProfileWarning(const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel("AccountProfile", 1).AppendText(text)));
}

// A unique key that renaming cannot cure (the profile's id is taken) must
// not rename for ever: past this many renames the failure is the record's.
constexpr int kMaximumProfileRenames = 100;

void InsertProfileRenamingDuplicates(AccountProfilePersistencySql& target, AccountProfileInfo& profile) {
    // Each pass tries one insert; only a unique-key failure with a name to extend loops again, and
    // every other outcome returns or throws.
    for (int renames = 0;; ++renames) {
        try {
            target.AddAccountProfileWithId(profile);
            return;
        } catch (const db::ForeignKeyConstraintException&) {
            WriteProfileWarning(ProfileKeyText(profile) + ") skipped because of partner missing!");
            return;
        } catch (const db::UniqueKeyConstraintException&) {
            const std::string name =
                profile.Name.IsPresent() && profile.Name.Value().IsSpecified() ? profile.Name.Value().Get() : "";
            // An unnamed profile cannot be renamed, and once renames reaches 100 the unique-key
            // exception is rethrown as the record's own failure.
            if (name.empty() || renames == kMaximumProfileRenames) throw;
            // Each pass appends once more: "Sales" becomes "Sales - clone", then "Sales - clone -
            // clone".
            const std::string renamed = name + " - clone";
            WriteProfileWarning("Duplicated partner profile name. " + ProfileKeyText(profile) + ", Name: \"" + name +
                                "\") will be renamed to \"" + renamed + "\"");
            // The profile is changed in place, so a later failure reports the last name tried.
            profile.Name = NameText(OptionalNonEmptyString(renamed));
        }
    }
}

}  // namespace

void MigrateUsers(UserPersistencyCodeBase& source, UserPersistencySql& target) {
    // Users pass true as the second argument; every other table in this file passes false.
    MigrateRecordByRecord<MigratedUser>(
        "User", true, [&source] { return std::make_unique<MigratedUserIterator>(source.EnumerateAllRecords()); },
        [&target](MigratedUser& row) { target.InsertMigratedUser(row.user, row.deleted); });
}

void MigrateUserSettings(CustomUserSettingsPersistencyCodeBase& source, UserSettingsPersistencySql& target) {
    MigrateRecordByRecord<UserSettingsInfo>(
        "UserSettings", false, [&source] { return source.EnumerateAllUserSettings(); },
        [&target](UserSettingsInfo& settings) { target.InsertWithId(settings); });
}

void MigrateCurrentUserSettings(CurrentUserSettingsPersistencyCodeBase& source, UserSettingsPersistencySql& target) {
    MigrateRecordByRecord<CurrentUserSettingsInfo>(
        "CurrentUserSettings", false, [&source] { return source.EnumerateAllCurrentUserSettings(); },
        [&target](CurrentUserSettingsInfo& settings) { target.SetCurrentUserSettings(settings); });
}

void MigrateStorageNodes(StorageNodePersistencyCodeBase& source, IStorageNodePersistency& target) {
    MigrateRecordByRecord<StorageNodeInfo>(
        "StorageNode", false, [&source] { return source.EnumerateAllStorageNodes(); },
        [&target](StorageNodeInfo& node) { target.InsertStorageNode(node); });
}

void MigrateStorageNodeEnvironments(StorageNodeEnvironmentPersistencyCodeBase& source,
                                    StorageNodeEnvironmentPersistencySql& target) {
    MigrateRecordByRecord<StorageNodeEnvironmentInfo>(
        "StorageNodeEnvironment", false, [&source] { return source.EnumerateStorageNodeEnvironments(); },
        [&target](StorageNodeEnvironmentInfo& environment) { target.AddStorageNodeEnvironment(environment); });
}

void MigrateAccountProfiles(AccountProfilePersistencyCodeBase& source, AccountProfilePersistencySql& target) {
    MigrateRecordByRecord<AccountProfileInfo>(
        "AccountProfile", false, [&source] { return source.EnumerateAccountProfiles(); },
        [&target](AccountProfileInfo& profile) { InsertProfileRenamingDuplicates(target, profile); });
}

void MigrateNotificationRules(NotificationRulePersistencyCodeBase& source, NotificationRulePersistencySql& target) {
    MigrateRecordByRecord<NotificationRule>(
        "NotificationRule", false, [&source] { return source.EnumerateAllNotificationRules(); },
        [&target](NotificationRule& rule) { target.InsertWithId(rule); });
}

void MigrateInactiveRules(NotificationRulePersistencyCodeBase& source, INotificationRulePersistency& target) {
    MigrateRecordByRecord<NotificationInactiveRule>(
        "InactiveRule", false, [&source] { return source.EnumerateAllInactiveNotificationRules(); },
        [&target](NotificationInactiveRule& rule) { target.EnableNotificationRule(rule.RuleId, rule.PartnerId, false); });
}

void MigrateViewDeliveries(ViewDeliveryPersistencyCodeBase& source, ViewDeliveryPersistencySql& target) {
    MigrateRecordByRecord<ViewDeliveryInfo>(
        "ViewDelivery", false, [&source] { return source.EnumerateAllViewDeliveries(); },
        [&target](ViewDeliveryInfo& delivery) { target.InsertWithId(delivery); });
}

int64_t ReadNotificationQueueStartTimestamp() {
    const Settings settings = ReadMigrationOptionSection("NotificationQueueSqlMigration");
    // A missing entry reads as empty text, so both give 0 and every item timestamped from 0 on is
    // kept.
    const std::string text = settings.GetEntry("TimestampToStart").GetString("");
    if (text.empty()) return 0;
    int64_t value = 0;
    // from_chars must use up the whole text: "12x" stops at x and is rejected, as is a number too
    // large for int64_t.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        ThrowInvalidConfigOptionValue("TimestampToStart", "%Seconds since 1970%");
    }
    return value;
}

void MigrateNotificationQueue(NotificationQueuePersistencyCodeBase& source, NotificationQueuePersistencySql& target) {
    const std::string topic = "NotificationQueue";
    // The option is read before the start is reported or the source opened, so a bad value throws
    // first.
    const int64_t startTimestamp = ReadNotificationQueueStartTimestamp();
    const ConsoleTimePoint start = UniversalTimeNow();
    ReportMigrationStarted(topic);
    MigrationErrorCollector collector(topic);
    source.Open(nullptr);
    std::unique_ptr<IForwardIterator<NotificationQueueItem>> items = source.EnumerateAllQueueItems();
    uint64_t count = 0;
    NotificationQueueItem item;
    while (items->Next(item)) {
        // Older items are skipped without being counted, so the finished report's count covers
        // only the items tried.
        if (item.Timestamp < startTimestamp) continue;
        ++count;
        // A rule id of 0 is stored as absent, the same as a missing one.
        if (!item.RuleId.IsPresent() || item.RuleId.Value() == 0) item.RuleId = OptionalValue<int32_t>();
        try {
            target.AddQueueItem(item);
        } catch (const std::exception& error) {
            collector.ReportError(error, item);
        }
    }
    collector.Finish();
    ReportMigrationFinished(topic, count, start);
}

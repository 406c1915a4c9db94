#pragma once

#include <cstdint>

class AccountProfilePersistencyCodeBase;
class AccountProfilePersistencySql;
class CurrentUserSettingsPersistencyCodeBase;
class CustomUserSettingsPersistencyCodeBase;
class INotificationRulePersistency;
class IStorageNodePersistency;
class NotificationQueuePersistencyCodeBase;
class NotificationQueuePersistencySql;
class NotificationRulePersistencyCodeBase;
class NotificationRulePersistencySql;
class StorageNodeEnvironmentPersistencyCodeBase;
class StorageNodeEnvironmentPersistencySql;
class StorageNodePersistencyCodeBase;
class UserPersistencyCodeBase;
class UserPersistencySql;
class UserSettingsPersistencySql;
class ViewDeliveryPersistencyCodeBase;
class ViewDeliveryPersistencySql;

// More tables moved one record at a time, each record with its own id
// unless said otherwise.

// Deleted users too: a deleted one keeps its id as its removal time.
void MigrateUsers(UserPersistencyCodeBase& source, UserPersistencySql& target);
void MigrateUserSettings(CustomUserSettingsPersistencyCodeBase& source, UserSettingsPersistencySql& target);
void MigrateCurrentUserSettings(CurrentUserSettingsPersistencyCodeBase& source, UserSettingsPersistencySql& target);
// `target` is the encoding storage-node persistency of the SQL set.
void MigrateStorageNodes(StorageNodePersistencyCodeBase& source, IStorageNodePersistency& target);
// Environment reports get new ids.
void MigrateStorageNodeEnvironments(StorageNodeEnvironmentPersistencyCodeBase& source,
                                    StorageNodeEnvironmentPersistencySql& target);
// A profile of a partner the target lacks is skipped with a warning; a name
// already used by the partner gets " - clone" appended until it is unique.
void MigrateAccountProfiles(AccountProfilePersistencyCodeBase& source, AccountProfilePersistencySql& target);
void MigrateNotificationRules(NotificationRulePersistencyCodeBase& source, NotificationRulePersistencySql& target);
// Each pair is switched off again in the target, under a new id.
void MigrateInactiveRules(NotificationRulePersistencyCodeBase& source, INotificationRulePersistency& target);
void MigrateViewDeliveries(ViewDeliveryPersistencyCodeBase& source, ViewDeliveryPersistencySql& target);

// Items older than "TimestampToStart" of the section
// "NotificationQueueSqlMigration" stay behind; a value that is not a whole
// number stops the migration before any item is read. Items get new ids.
void MigrateNotificationQueue(NotificationQueuePersistencyCodeBase& source, NotificationQueuePersistencySql& target);
// The option's value; 0 when it is missing or empty.
int64_t ReadNotificationQueueStartTimestamp();

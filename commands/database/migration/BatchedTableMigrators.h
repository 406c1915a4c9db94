#pragma once

#include <cstdint>

class AccountPersistencyCodeBase;
class ManagementAuditPersistencyCodeBase;
class ManagementAuditPersistencySql;
class AccountPersistencySql;
class AccountNodePersistencyCodeBase;
class AccountNodePersistencySql;
class ReservedStoragePersistencySql;
class CloudJobPersistencyCodeBase;
class CloudJobPersistencySql;
class NotificationExpressionValuePersistencyCodeBase;
class NotificationExpressionValuePersistencySql;

// The large tables, written 100 rows a statement. The start id is the
// record number to start after, as given on the command line.
void MigrateAudit(ManagementAuditPersistencyCodeBase& source, ManagementAuditPersistencySql& target, int32_t startId);
void MigrateAccounts(AccountPersistencyCodeBase& source, AccountPersistencySql& target, int32_t startId);
void MigrateAccountNodes(AccountNodePersistencyCodeBase& source, AccountNodePersistencySql& target,
                         ReservedStoragePersistencySql& reservedStorage, int32_t startId);
void MigrateJobs(CloudJobPersistencyCodeBase& source, CloudJobPersistencySql& target);
void MigrateNotificationExpressionValues(NotificationExpressionValuePersistencyCodeBase& source,
                                         NotificationExpressionValuePersistencySql& target);

/*
 * Moves the audit, account, account node, job and notification expression value tables into SQL
 * through MigrateInBatches, each in batches of kBatchRows. Every function supplies three lambdas:
 * the enumeration, the bulk and item writers for the BatchInserter, and a prepare step that copies
 * a record and adjusts fields the target does not accept. Account nodes also write their reserved
 * storage as a follow-up, in bytes converted from mebibytes with a range check. Job item inserts
 * skip records that break a foreign key with a warning instead of an error.
 */
#include "commands/database/migration/BatchedTableMigrators.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Fraction.h"
#include "commands/database/migration/BatchedMigrationLoop.h"
#include "commands/database/migration/MigrationRecordPrinters.h"
#include "db/DbExceptions.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/CloudJobPersistencySql.h"
#include "persistency/sql/ManagementAuditPersistencySql.h"
#include "persistency/sql/NotificationExpressionValuePersistencySql.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"

namespace {

constexpr std::size_t kBatchRows = 100;
// An account id that the service database holds twice; only its first
// record is migrated.
constexpr int32_t kDuplicatedAccountId = 36240;

constexpr int64_t kBytesPerMebibyte = 1048576;
// The most mebibytes whose byte count still fits the persistency's
// fraction; a larger value would overflow into another size.
constexpr int64_t kLargestReservedMebibytes = INT64_MAX / kBytesPerMebibyte;

// The node's reserved storage in bytes; nothing when it has none.
std::optional<Fraction> ReservedStorageBytes(const AccountNodeInfo& node) {
    // An absent reserve counts as zero and yields nothing, so no reservation is written for it.
    const int64_t mebibytes = node.ReservedStorage_Obsolete.IsPresent() ? node.ReservedStorage_Obsolete.Value() : 0;
    if (mebibytes == 0) return std::nullopt;
    // Both signs are bounded. Throwing here makes this node's follow-up fail in the BatchInserter.
    if (mebibytes > kLargestReservedMebibytes || mebibytes < -kLargestReservedMebibytes) {
        throw Exception("The reserved storage of account node " + std::to_string(node.Id.Value()) + ", " +
                            std::to_string(mebibytes) + " MiB, is out of range (at most " +
                            std::to_string(kLargestReservedMebibytes) + " MiB)",
                        101);
    }
    // Example: 5 MiB gives 5 × 1048576 = 5242880 bytes.
    return Fraction(mebibytes, 1) * Fraction(kBytesPerMebibyte, 1);
}

void WriteReservedStorage(const AccountNodeInfo& node, ReservedStoragePersistencySql& reservedStorage) {
    if (const std::optional<Fraction> bytes = ReservedStorageBytes(node)) {
        reservedStorage.ReserveStorageOnAccountNode(node.Id.Value(), *bytes);
    }
}

// The reservations of a written batch with one statement: one per node
// costs a round trip each.
void WriteReservedStorages(std::span<const AccountNodeInfo> nodes, ReservedStoragePersistencySql& reservedStorage) {
    // Only nodes with a nonzero reserve contribute, so a batch without reserves yields an empty
    // list.
    std::vector<std::pair<int32_t, Fraction>> reservations;
    for (const AccountNodeInfo& node : nodes) {
        if (const std::optional<Fraction> bytes = ReservedStorageBytes(node)) {
            reservations.emplace_back(node.Id.Value(), *bytes);
        }
    }
    reservedStorage.ReserveStorageOnAccountNodes(reservations);
}

void InsertJobSkippingOrphans(const JobInfo& job, CloudJobPersistencySql& target) {
    // Used only on the item path. A job that breaks a foreign key gets a migration warning and is
    // skipped, so the batch inserter does not see an error; any other exception reaches it and is
    // reported against the job.
    try {
        target.InsertWithId(job);
    } catch (const db::ForeignKeyConstraintException& error) {
        const int32_t id = job.Id.Value();
        ReportMigrationWarning("Job", static_cast<uint64_t>(static_cast<int64_t>(id)),
                               "Job with id=" + std::to_string(id) +
                                   " specified in job codebase table cannot be added and will be skipped: " +
                                   error.what());
    }
}

}  // namespace

void MigrateAudit(ManagementAuditPersistencyCodeBase& source, ManagementAuditPersistencySql& target, int32_t startId) {
    // Enumeration starts after the record startId; prepare never drops a record.
    MigrateInBatches<AuditActionInfo, AuditActionInfo, kBatchRows>(
        "Audit", [&source, startId] { return source.EnumerateAuditActionsAfterRecord(startId); },
        [&target](BatchInserter<AuditActionInfo, kBatchRows>& inserter) {
            inserter.SetBulkInserter(
                [&target](std::span<const AuditActionInfo, kBatchRows> actions) { target.BulkInsert(actions); });
            inserter.SetItemInserter([&target](const AuditActionInfo& action) { target.AddAuditAction(action); });
        },
        [](const AuditActionInfo& action, AuditActionInfo& element) {
            element = action;
            // The audit tables hold no negative ids.
            if (element.EntityPartnerId < 0) element.EntityPartnerId = 0;
            if (element.PartnerId < 0) element.PartnerId = 0;
            if (element.UserId < 0) element.UserId = 0;
            return true;
        });
}

void MigrateAccounts(AccountPersistencyCodeBase& source, AccountPersistencySql& target, int32_t startId) {
    // Breaks the build if the SQL bulk size and kBatchRows drift apart, since the bulk span has a
    // fixed extent of kBatchRows.
    static_assert(kBatchRows == AccountPersistencySql::BulkInsertCollectionSize);
    // The duplicate is dropped once per run, not once per process: a second
    // migration in the same process must still take its first record.
    bool duplicateSeen = false;
    // duplicateSeen is captured by reference; it stays valid because MigrateInBatches runs to
    // completion before returning.
    MigrateInBatches<AccountInfoWithPlacement, AccountInfoWithPlacement, kBatchRows>(
        "Account", [&source, startId] { return source.EnumerateAllFromRecord(startId); },
        [&target](BatchInserter<AccountInfoWithPlacement, kBatchRows>& inserter) {
            inserter.SetBulkInserter(
                [&target](std::span<const AccountInfoWithPlacement, kBatchRows> rows) { target.AddAccountsBulk(rows); });
            inserter.SetItemInserter([&target](const AccountInfoWithPlacement& row) { target.AddAccountWithId(row); });
        },
        [&duplicateSeen](const AccountInfoWithPlacement& row, AccountInfoWithPlacement& element) {
            // Example: with id 36240 at positions 5 and 900, the first record is kept and counted,
            // and the second returns false and is neither counted nor written.
            if (row.Account.Id.IsPresent() && row.Account.Id.Value() == kDuplicatedAccountId) {
                if (duplicateSeen) return false;
                duplicateSeen = true;
            }
            element = row;
            AccountInfo& account = element.Account;
            // A negative expiration time is raised to the Unix epoch.
            if (account.ExpirationTime.IsPresent() && account.ExpirationTime.Value().Seconds() < 0) {
                account.ExpirationTime = UnixTime::Epoch();
            }
            // Every migrated account gets type Halvorn, whatever its source type.
            account.Type = AccountType::Halvorn;
            return true;
        });
}

void MigrateAccountNodes(AccountNodePersistencyCodeBase& source, AccountNodePersistencySql& target,
                         ReservedStoragePersistencySql& reservedStorage, int32_t startId) {
    static_assert(kBatchRows == AccountNodePersistencySql::BulkInsertCollectionSize);
    // Reserved storage follows each node's row. On the bulk path one WriteReservedStorages call
    // covers the batch, falling back to WriteReservedStorage per node; on the item path it runs
    // per node right after the insert.
    MigrateInBatches<AccountNodeInfo, AccountNodeInfo, kBatchRows>(
        "AccountNode", [&source, startId] { return source.EnumerateAllFromRecord(startId); },
        [&target, &reservedStorage](BatchInserter<AccountNodeInfo, kBatchRows>& inserter) {
            inserter.SetBulkInserter(
                [&target](std::span<const AccountNodeInfo, kBatchRows> nodes) { target.AddAccountNodesBulk(nodes); });
            inserter.SetItemInserter([&target](const AccountNodeInfo& node) { target.AddAccountNodeWithId(node); });
            inserter.SetFollowUp(
                [&reservedStorage](const AccountNodeInfo& node) { WriteReservedStorage(node, reservedStorage); });
            inserter.SetBulkFollowUp([&reservedStorage](std::span<const AccountNodeInfo, kBatchRows> nodes) {
                WriteReservedStorages(nodes, reservedStorage);
            });
        },
        [](const AccountNodeInfo& node, AccountNodeInfo& element) {
            element = node;
            return true;
        });
}

void MigrateJobs(CloudJobPersistencyCodeBase& source, CloudJobPersistencySql& target) {
    // A failing bulk insert falls back to item inserts, where InsertJobSkippingOrphans skips only
    // the jobs that break a foreign key.
    MigrateInBatches<JobInfo, JobInfo, kBatchRows>(
        "Job", [&source] { return source.EnumerateJobs(); },
        [&target](BatchInserter<JobInfo, kBatchRows>& inserter) {
            inserter.SetBulkInserter([&target](std::span<const JobInfo, kBatchRows> jobs) { target.BulkInsert(jobs); });
            inserter.SetItemInserter([&target](const JobInfo& job) { InsertJobSkippingOrphans(job, target); });
        },
        [](const JobInfo& job, JobInfo& element) {
            element = job;
            JobDescriptor& descriptor = element.Descriptor;
            // A zero root or parent job id becomes absent.
            if (descriptor.RootJobId.IsPresent() && descriptor.RootJobId.Value() == 0) descriptor.RootJobId = {};
            if (descriptor.ParentJobId.IsPresent() && descriptor.ParentJobId.Value() == 0) descriptor.ParentJobId = {};
            return true;
        });
}

void MigrateNotificationExpressionValues(NotificationExpressionValuePersistencyCodeBase& source,
                                         NotificationExpressionValuePersistencySql& target) {
    static_assert(kBatchRows == NotificationExpressionValuePersistencySql::BulkInsertCollectionSize);
    // The item path writes only the rule id, entity id and value through SetExpressionValue.
    MigrateInBatches<NotificationExpressionValue, NotificationExpressionValue, kBatchRows>(
        "NotificationExpressionValue", [&source] { return source.EnumerateAllExpressionValues(); },
        [&target](BatchInserter<NotificationExpressionValue, kBatchRows>& inserter) {
            inserter.SetBulkInserter([&target](std::span<const NotificationExpressionValue, kBatchRows> values) {
                target.BulkInsertExpressionValues(values);
            });
            inserter.SetItemInserter([&target](const NotificationExpressionValue& value) {
                target.SetExpressionValue(value.RuleId, value.EntityId, value.Value);
            });
        },
        [](const NotificationExpressionValue& value, NotificationExpressionValue& element) {
            element = value;
            return true;
        });
}

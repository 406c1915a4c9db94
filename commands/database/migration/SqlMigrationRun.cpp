/*
 * Drives the whole SQL migration: it checks the arguments, locks and opens the five target
 * databases, builds every CodeBase source and SQL target over those connections, and then runs the
 * migration steps database by database. MakeStepTable maps each step key of MigrationSteps to the
 * source opens it needs and to the work it does. OpenPendingSources runs the opens of every
 * pending step up front, and RunDatabaseSteps later opens again, runs the work and writes the
 * step's commit mark on the same connection. Steps already marked committed are skipped, so a
 * repeated run does not redo them. Each database except the statistics history runs inside one
 * transaction.
 */
#include "commands/database/migration/SqlMigrationRun.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>
#include <memory>

#include "base/Exception.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/SourceTables.h"
#include "commands/database/SqlMigration.h"
#include "commands/database/migration/AccountStatisticsMigrators.h"
#include "commands/database/migration/AggregatesMigration.h"
#include "commands/database/migration/BatchedTableMigrators.h"
#include "commands/database/migration/ManagementTableMigrators.h"
#include "commands/database/migration/MigrationDatabases.h"
#include "commands/database/migration/MigrationReporters.h"
#include "commands/database/migration/MigrationStepMarks.h"
#include "commands/database/migration/MigrationTargetLocks.h"
#include "commands/database/migration/MigrationSteps.h"
#include "commands/database/migration/PartnerMigrator.h"
#include "commands/database/migration/PartnerTableMigrators.h"
#include "commands/database/migration/RecordTableMigrators.h"
#include "commands/database/migration/SenderEmailMigrator.h"
#include "commands/database/migration/StatisticsHistoryMigration.h"
#include "core/config/ConfigFile.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/TextUtilities.h"
#include "db/MySqlSession.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/sql/AccountKeyPersistencySql.h"
#include "persistency/sql/AccountLabelPersistencySql.h"
#include "persistency/sql/ManagementAuditPersistencySql.h"
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/CloudJobPersistencySql.h"
#include "persistency/sql/LocationPersistencySql.h"
#include "persistency/sql/NotificationExpressionValuePersistencySql.h"
#include "persistency/sql/NotificationRuleStatePersistencySql.h"
#include "persistency/sql/NotificationTemplatePersistencySql.h"
#include "persistency/sql/NotificationTransportPersistencySql.h"
#include "persistency/sql/NotificationAmazonSesEmailPersistencySql.h"
#include "persistency/sql/PartnerPersistencySql.h"
#include "persistency/sql/CustomColumnPersistencySql.h"
#include "persistency/sql/DownloadLinkPersistencySql.h"
#include "persistency/sql/PartnerSidePersistencySql.h"
#include "persistency/sql/SalesForceIntegrationPersistencySql.h"
#include "persistency/sql/ProductPersistencySql.h"
#include "persistency/sql/StoragePersistencySql.h"
#include "persistency/sql/ReservedStoragePersistencySql.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "persistency/sql/AccountProfilePersistencySql.h"
#include "persistency/sql/NotificationQueuePersistencySql.h"
#include "persistency/sql/NotificationRulePersistencySql.h"
#include "persistency/sql/SqlPersistencySet.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"
#include "persistency/sql/StorageNodeEnvironmentPersistencySql.h"
#include "persistency/sql/UserPersistencySql.h"
#include "persistency/sql/UserSettingsPersistencySql.h"
#include "persistency/sql/ViewDeliveryPersistencySql.h"

namespace {

constexpr int32_t kRunLineLevel = 3;

void WriteRunLine(const std::string& text) { LogAndPrintLine(text, kRunLineLevel); }

// Every rejected argument gets this message form; for example, the name "start-token" with the
// scope "anything but *_stat_history tables" gives "`-start-token' argument is unsupported for
// anything but *_stat_history tables".
[[noreturn]] void ThrowUnsupportedArgument(const char* name, const char* scope) {
    throw SpecificException<105>(std::string("`-") + name + "' argument is unsupported for " + scope);
}

// The sources of codebase-db-path and the SQL targets of the steps this
// build migrates, over the connections of the run.
struct MigrationEndpoints {
    // Members are built in declaration order, not in the order of this list: tables is declared
    // first so every source built from it finds it constructed, and statisticsTables precedes
    // statisticsSource. Inside this list the names audit, management, notification, aggregation
    // and history mean the constructor parameters, not the members of the same names, so
    // set(management, audit) gets the two connections.
    MigrationEndpoints(const cloud::SqlMigrationArguments& arguments, const std::string& userPasswordKey,
                       db::Connection& audit, db::Connection& management, db::Connection& notification,
                       db::Connection& aggregation, db::Connection& history)
        : tables(arguments.codebaseDbPath),
          auditSource(tables),
          accountSource(tables),
          accountNodeSource(tables, true),
          jobSource(tables),
          labelSource(tables),
          locationSource(tables),
          expressionValueSource(tables),
          productSource(tables),
          templateSource(tables),
          transportSource(tables),
          storageSource(tables, true),
          deploymentHistorySource(tables),
          fingerprintSource(tables),
          tokenSource(tables),
          ruleStateSource(tables),
          partnerSource(tables),
          senderEmailSource(tables),
          deploymentSettingsSource(tables),
          customColumnSource(tables),
          eulaSource(tables),
          partnerOptionSource(tables),
          salesForceSource(tables),
          shortLinkSource(tables),
          audit(audit),
          accounts(management, std::make_unique<persistency::SystemClock>()),
          accountNodes(management),
          jobs(management),
          reservedStorage(management),
          labels(management),
          locations(management),
          expressionValues(notification),
          products(management),
          templates(management),
          transports(management),
          storages(management),
          deploymentHistory(management),
          fingerprints(management),
          tokens(management),
          ruleStates(notification),
          partners(management),
          senderEmails(management),
          accountStatistics(management),
          management(management),
          customColumns(management),
          eulas(management),
          partnerOptions(management),
          salesForce(management),
          shortLinks(management),
          statisticsTables(arguments.codebaseStatdbPath),
          aggregateTables(arguments.codebaseAggrdbPath),
          aggregation(aggregation),
          userSource(tables),
          userSettingsSource(tables),
          currentUserSettingsSource(tables),
          storageNodeSource(tables, true),
          environmentSource(tables),
          profileSource(tables),
          ruleSource(tables),
          viewDeliverySource(tables),
          queueSource(tables),
          statisticsSource(statisticsTables),
          set(management, audit),
          users(management, userPasswordKey),
          userSettings(management),
          environments(management),
          profiles(management),
          rules(management),
          viewDeliveries(management),
          queue(notification, 100),
          history(history) {}

    // Factory over codebase-db-path; every source above the SQL targets reads through it.
    CodeBaseSourceTableFactory tables;
    ManagementAuditPersistencyCodeBase auditSource;
    AccountPersistencyCodeBase accountSource;
    AccountNodePersistencyCodeBase accountNodeSource;
    CloudJobPersistencyCodeBase jobSource;
    AccountLabelPersistencyCodeBase labelSource;
    LocationPersistencyCodeBase locationSource;
    NotificationExpressionValuePersistencyCodeBase expressionValueSource;
    ProductPersistencyCodeBase productSource;
    NotificationTemplatePersistencyCodeBase templateSource;
    NotificationTransportPersistencyCodeBase transportSource;
    StoragePersistencyCodeBase storageSource;
    AutoDeploymentHistoryPersistencyCodeBase deploymentHistorySource;
    EncryptionKeyFingerprintPersistencyCodeBase fingerprintSource;
    MultiPurposeTokenPersistencyCodeBase tokenSource;
    NotificationRuleStatePersistencyCodeBase ruleStateSource;
    PartnerPersistencyCodeBase partnerSource;
    NotificationAmazonSesEmailPersistencyCodeBase senderEmailSource;
    AutoDeploymentPartnerSettingsPersistencyCodeBase deploymentSettingsSource;
    CustomColumnPersistencyCodeBase customColumnSource;
    EulaPersistencyCodeBase eulaSource;
    PartnerOptionPersistencyCodeBase partnerOptionSource;
    SalesForceIntegrationPersistencyCodeBase salesForceSource;
    VerbPersistencyCodeBase shortLinkSource;

    // SQL targets, each over the connection of its step's database: audit over the audit
    // connection, expressionValues, ruleStates and queue over notification, history over the
    // statistics history, and the rest over management.
    ManagementAuditPersistencySql audit;
    AccountPersistencySql accounts;
    AccountNodePersistencySql accountNodes;
    CloudJobPersistencySql jobs;
    ReservedStoragePersistencySql reservedStorage;
    AccountLabelPersistencySql labels;
    LocationPersistencySql locations;
    NotificationExpressionValuePersistencySql expressionValues;
    ProductPersistencySql products;
    NotificationTemplatePersistencySql templates;
    NotificationTransportPersistencySql transports;
    StoragePersistencySql storages;
    AutoDeploymentHistoryPersistencySql deploymentHistory;
    EncryptionKeyFingerprintPersistencySql fingerprints;
    MultiPurposeTokenPersistencySql tokens;
    NotificationRuleStatePersistencySql ruleStates;
    PartnerPersistencySql partners;
    NotificationAmazonSesEmailPersistencySql senderEmails;
    AccountStatisticsPersistencySql accountStatistics;
    // The management connection itself, for steps that build more than one persistency over it,
    // such as PARTNER and AUTO_DEPLOYMENT_PARTNER_SETTINGS.
    db::Connection& management;
    CustomColumnPersistencySql customColumns;
    EulaPersistencySql eulas;
    DefragmentationOptionPersistencySql partnerOptions;
    SalesForceIntegrationPersistencySql salesForce;
    DownloadLinkPersistencySql shortLinks;
    // statisticsTables reads codebase-statdb-path and aggregateTables reads codebase-aggrdb-path,
    // matching SourceFolderOf.
    CodeBaseSourceTableFactory statisticsTables;
    CodeBaseSourceTableFactory aggregateTables;
    db::Connection& aggregation;
    // Sources of the user, settings, storage-node, environment, profile, rule, view-delivery and
    // queue steps, all over tables; statisticsSource alone reads statisticsTables.
    UserPersistencyCodeBase userSource;
    CustomUserSettingsPersistencyCodeBase userSettingsSource;
    CurrentUserSettingsPersistencyCodeBase currentUserSettingsSource;
    StorageNodePersistencyCodeBase storageNodeSource;
    StorageNodeEnvironmentPersistencyCodeBase environmentSource;
    AccountProfilePersistencyCodeBase profileSource;
    NotificationRulePersistencyCodeBase ruleSource;
    ViewDeliveryPersistencyCodeBase viewDeliverySource;
    NotificationQueuePersistencyCodeBase queueSource;
    AccountStatisticsPersistencyCodeBase statisticsSource;
    // Built over the management and audit connections; the STORAGE_NODE and NOTIFICATION_RULE
    // steps reach targets through it.
    SqlPersistencySet set;
    UserPersistencySql users;
    UserSettingsPersistencySql userSettings;
    StorageNodeEnvironmentPersistencySql environments;
    AccountProfilePersistencySql profiles;
    NotificationRulePersistencySql rules;
    ViewDeliveryPersistencySql viewDeliveries;
    NotificationQueuePersistencySql queue;
    StatisticsHistoryPersistencySql history;
};

// Seconds since the Unix epoch from the system clock; the history steps call it when their work
// runs, not when the step table is built.
int64_t CurrentUtcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

template <typename Source>
std::function<void()> OpenOf(Source& source) {
    // Captures the source by reference, so the returned function is only valid while the
    // MigrationEndpoints that owns the source lives.
    return [&source] { source.Open(nullptr); };
}

// What a step does: it opens its CodeBase sources before it reads them
// (tables in an older structure are converted on a copy, since a source
// is only read, and a missing or damaged table fails the run before
// anything is written), then does its work. AGGREGATION opens the tables
// of each aggregate's values as it reaches them.
struct StepActions {
    // Run in order before work; a step may need more than one, as USER_VIEW opens two sources.
    std::vector<std::function<void()>> open;
    std::function<void()> work;
};

using StepTable = std::map<std::string, StepActions>;

// Every step of MigrationSteps by its key.
StepTable MakeStepTable(MigrationEndpoints& e, const cloud::SqlMigrationArguments& arguments) {
    // startId and range are copied into the lambdas that use them, while e is captured by
    // reference, so the returned table must not outlive the endpoints.
    const int32_t startId = arguments.startFromId;
    const StatisticsHistoryRange range{arguments.startToken, arguments.endToken, arguments.startDate,
                                       arguments.endDate};
    return {
        {"AUDIT", {{OpenOf(e.auditSource)}, [&e, startId] { MigrateAudit(e.auditSource, e.audit, startId); }}},
        {"ACCOUNT",
         {{OpenOf(e.accountSource)}, [&e, startId] { MigrateAccounts(e.accountSource, e.accounts, startId); }}},
        {"ACCOUNT_NODE",
         {{OpenOf(e.accountNodeSource)},
          [&e, startId] { MigrateAccountNodes(e.accountNodeSource, e.accountNodes, e.reservedStorage, startId); }}},
        {"ACCOUNT_LABEL",
         {{OpenOf(e.labelSource)},
          [&e] {
              // Labels go in before the links between labels and accounts, in the same step and so
              // under the same transaction of the management database.
              MigrateAccountLabels(e.labelSource, e.labels);
              MigrateAccountLabelLinks(e.labelSource, e.labels);
          }}},
        {"JOB", {{OpenOf(e.jobSource)}, [&e] { MigrateJobs(e.jobSource, e.jobs); }}},
        {"PARTNER",
         {{OpenOf(e.partnerSource)},
          [&e] {
              // A region persistency over the management connection that lives only for this
              // step's work.
              RegionPersistencySql regions(e.management);
              MigratePartners(e.partnerSource, e.partners, regions);
          }}},
        {"NOTIFICATION_AMAZON_SES_EMAIL",
         {{OpenOf(e.senderEmailSource)},
          [&e] { MigrateNotificationAmazonSesEmails(e.senderEmailSource, e.senderEmails); }}},
        {"STAT",
         {{OpenOf(e.statisticsSource)}, [&e] { MigrateAccountStatistics(e.statisticsSource, e.accountStatistics); }}},
        {"AUTO_DEPLOYMENT_PARTNER_SETTINGS",
         {{OpenOf(e.deploymentSettingsSource)},
          [&e] { MigrateAutoDeploymentPartnerSettings(e.deploymentSettingsSource, e.management); }}},
        {"CUSTOM_COLUMN",
         {{OpenOf(e.customColumnSource)},
          [&e] {
              // Column definitions first, then column values, both into the same target.
              MigrateCustomColumns(e.customColumnSource, e.customColumns);
              MigrateCustomColumnValues(e.customColumnSource, e.customColumns);
          }}},
        {"EULA", {{OpenOf(e.eulaSource)}, [&e] { MigrateEulas(e.eulaSource, e.eulas); }}},
        {"PARTNER_OPTION",
         {{OpenOf(e.partnerOptionSource)}, [&e] { MigratePartnerOptions(e.partnerOptionSource, e.partnerOptions); }}},
        {"SALES_FORCE",
         {{OpenOf(e.salesForceSource)}, [&e] { MigrateSalesForceIntegrations(e.salesForceSource, e.salesForce); }}},
        {"SHORT_LINK", {{OpenOf(e.shortLinkSource)}, [&e] { MigrateShortLinks(e.shortLinkSource, e.shortLinks); }}},
        {"PRODUCT", {{OpenOf(e.productSource)}, [&e] { MigrateProducts(e.productSource, e.products); }}},
        {"NOTIFICATION_TEMPLATE",
         {{OpenOf(e.templateSource)}, [&e] { MigrateNotificationTemplates(e.templateSource, e.templates); }}},
        {"NOTIFICATION_TRANSPORT",
         {{OpenOf(e.transportSource)}, [&e] { MigrateNotificationTransports(e.transportSource, e.transports); }}},
        {"STORAGE", {{OpenOf(e.storageSource)}, [&e] { MigrateStorages(e.storageSource, e.storages); }}},
        {"MULTIPURPOSE_TOKEN", {{OpenOf(e.tokenSource)}, [&e] { MigrateMultiPurposeTokens(e.tokenSource, e.tokens); }}},
        {"AUTO_DEPLOYMENT_HISTORY",
         {{OpenOf(e.deploymentHistorySource)},
          [&e] { MigrateAutoDeploymentHistory(e.deploymentHistorySource, e.deploymentHistory); }}},
        {"ENCRYPTION_KEY_FINGERPRINT",
         {{OpenOf(e.fingerprintSource)},
          [&e] { MigrateEncryptionKeyFingerprints(e.fingerprintSource, e.fingerprints); }}},
        {"LOCATION", {{OpenOf(e.locationSource)}, [&e] { MigrateLocations(e.locationSource, e.locations); }}},
        {"LOCATION_DISTANCE",
         {{OpenOf(e.locationSource)}, [&e] { MigrateLocationDistances(e.locationSource, e.locations); }}},
        {"NOTIFICATION_RULE_STATE",
         {{OpenOf(e.ruleStateSource)}, [&e] { MigrateNotificationRuleRevisions(e.ruleStateSource, e.ruleStates); }}},
        {"NOTIFICATION_EXPRESSION_VALUE",
         {{OpenOf(e.expressionValueSource)},
          [&e] { MigrateNotificationExpressionValues(e.expressionValueSource, e.expressionValues); }}},
        {"STORAGE_NODE",
         {{OpenOf(e.storageNodeSource)}, [&e] { MigrateStorageNodes(e.storageNodeSource, *e.set.StorageNodes()); }}},
        {"STORAGE_NODE_ENVIRONMENT",
         {{OpenOf(e.environmentSource)},
          [&e] { MigrateStorageNodeEnvironments(e.environmentSource, e.environments); }}},
        {"USER", {{OpenOf(e.userSource)}, [&e] { MigrateUsers(e.userSource, e.users); }}},
        {"USER_VIEW",
         {{OpenOf(e.userSettingsSource), OpenOf(e.currentUserSettingsSource)},
          [&e] {
              // Custom settings and then current settings both go into userSettings; this step's
              // two opens cover both sources.
              MigrateUserSettings(e.userSettingsSource, e.userSettings);
              MigrateCurrentUserSettings(e.currentUserSettingsSource, e.userSettings);
          }}},
        {"ACCOUNT_PROFILE", {{OpenOf(e.profileSource)}, [&e] { MigrateAccountProfiles(e.profileSource, e.profiles); }}},
        {"NOTIFICATION_RULE",
         {{OpenOf(e.ruleSource)},
          [&e] {
              // Active rules go through rules and inactive ones through the rule target of the
              // persistency set.
              MigrateNotificationRules(e.ruleSource, e.rules);
              MigrateInactiveRules(e.ruleSource, *e.set.NotificationRules());
          }}},
        {"VIEW_DELIVERY",
         {{OpenOf(e.viewDeliverySource)}, [&e] { MigrateViewDeliveries(e.viewDeliverySource, e.viewDeliveries); }}},
        {"NOTIFICATION_QUEUE", {{OpenOf(e.queueSource)}, [&e] { MigrateNotificationQueue(e.queueSource, e.queue); }}},
        {"AGGREGATION",
         {{[&e] { AggregatedStatisticsPersistencyCodeBase(e.aggregateTables).Open(nullptr); }},
          [&e] { MigrateAggregates(e.aggregateTables, e.aggregation); }}},
        {"COMMON_STAT_HISTORY",
         {{OpenOf(e.statisticsSource)},
          [&e, range] {
              // CurrentUtcSeconds is read when each step runs, so the two history steps may see
              // different times.
              MigrateCommonStatisticsHistory(e.statisticsSource, e.history, e.accounts, range, CurrentUtcSeconds());
          }}},
        {"PLUGIN_STAT_HISTORY",
         {{OpenOf(e.statisticsSource)},
          [&e, range] {
              MigratePluginStatisticsHistory(e.statisticsSource, e.history, e.accounts, range, CurrentUtcSeconds());
          }}},
    };
}

// Whether an earlier run committed the step (for the history: its range).
bool IsStepCommitted(const MigrationStep& step, db::Connection& connection,
                     const cloud::SqlMigrationArguments& arguments) {
    const StatisticsHistoryRange range{arguments.startToken, arguments.endToken, arguments.startDate,
                                       arguments.endDate};
    // Only a step of the statistics-history database is looked up with the run's range; every
    // other step passes null.
    const StatisticsHistoryRange* marked = step.database == MigrationStatisticsHistoryDatabase ? &range : nullptr;
    return IsMigrationStepCommitted(connection, step.key, marked);
}

// The argument that names the folder a step reads, and that folder.
std::pair<const char*, std::string> SourceFolderOf(const std::string& key,
                                                   const cloud::SqlMigrationArguments& arguments) {
    // These three keys read the statistics folder and AGGREGATION reads the aggregates folder;
    // every other key, any new one included, falls to codebase-db-path, so a step that reads
    // elsewhere must be added here.
    if (key == "STAT" || key == "COMMON_STAT_HISTORY" || key == "PLUGIN_STAT_HISTORY") {
        return {"codebase-statdb-path", arguments.codebaseStatdbPath};
    }
    if (key == "AGGREGATION") return {"codebase-aggrdb-path", arguments.codebaseAggrdbPath};
    return {"codebase-db-path", arguments.codebaseDbPath};
}

// Every folder and source table that the run's pending steps read is
// checked before the first table is written: a mistyped folder, or a
// table missing or damaged in one, ends the run with nothing migrated
// instead of after the databases of the steps before it were committed.
void OpenPendingSources(const StepTable& table, const std::string& requested,
                        std::unique_ptr<db::Connection> (&connections)[kMigrationDatabaseCount],
                        const cloud::SqlMigrationArguments& arguments) {
    // Walks MigrationSteps rather than the table, so every listed step needs an entry in the
    // table; at throws std::out_of_range otherwise.
    for (const MigrationStep& step : MigrationSteps()) {
        // An empty requested key means every step.
        if (!requested.empty() && requested != step.key) continue;
        // A step that already has its mark is not checked, so a committed step's folder may be
        // absent without failing the run.
        if (IsStepCommitted(step, *connections[step.database], arguments)) continue;
        const auto [argument, folder] = SourceFolderOf(step.key, arguments);
        // The error_code overloads of is_directory and exists do not throw; a path that cannot be
        // examined counts as not being a folder.
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            throw SpecificException<101>("The source folder \"" + folder + "\" of -" + argument +
                                         (std::filesystem::exists(folder, error) ? " is not a folder"
                                                                                 : " does not exist") +
                                         "; nothing was migrated");
        }
        for (const std::function<void()>& open : table.at(step.key).open) open();
    }
}

// Runs the requested steps of one database; returns whether one ran.
bool RunDatabaseSteps(int32_t database, db::Connection& connection, TableSelection& selection,
                      const StepTable& table, const cloud::SqlMigrationArguments& arguments) {
    // The history may be moved in parts: its marks name their ranges.
    const StatisticsHistoryRange range{arguments.startToken, arguments.endToken, arguments.startDate,
                                       arguments.endDate};
    const StatisticsHistoryRange* marked = database == MigrationStatisticsHistoryDatabase ? &range : nullptr;
    bool ran = false;
    for (const MigrationStep& step : MigrationSteps()) {
        // Steps run in MigrationSteps order, filtered to this database and to what the selection
        // requests.
        if (step.database != database || !selection.IsRequested(step.key)) continue;
        if (IsMigrationStepCommitted(connection, step.key, marked)) {
            WriteRunLine(std::string("Table \"") + step.key +
                         "\" was committed by an earlier run; its migration is skipped");
            continue;
        }
        const StepActions& actions = table.at(step.key);
        // The opens run again right before the work, after the earlier pass in OpenPendingSources.
        for (const std::function<void()>& open : actions.open) open();
        actions.work();
        // The mark goes through the same connection after the work returns, so it lies inside the
        // caller's transaction for this database; if the work throws, no mark is written and a
        // later run does not skip the step.
        MarkMigrationStepCommitted(connection, step.key, marked);
        ran = true;
    }
    return ran;
}

}  // namespace

const std::vector<std::string>& MigrationTableKeys() {
    // Built once on the first call, in MigrationSteps order, and kept for the process;
    // initialisation of a function-local static is thread-safe.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const MigrationStep& step : MigrationSteps()) all.push_back(step.key);
        return all;
    }();
    return keys;
}

void CheckSqlMigrationArguments(const cloud::SqlMigrationArguments& arguments) {
    // A default-constructed argument set gives the values that count as not given, so an argument
    // equal to its default passes even when typed out.
    const cloud::SqlMigrationArguments defaults;
    // The key is compared in upper case, so "account" and "Account" both select ACCOUNT.
    const std::string key = ToUpperByLocale(arguments.onlyOneTable);
    // start-from-id goes only with one of these three tables; with no table named the key is empty
    // and a changed start-from-id is rejected. Example: only-one-table audit with start-from-id
    // 500 passes, user with 500 throws.
    if (key != "ACCOUNT" && key != "ACCOUNT_NODE" && key != "AUDIT" && arguments.startFromId != defaults.startFromId) {
        ThrowUnsupportedArgument("start-from-id", "anything but account, account_node, and audit tables");
    }
    // Tokens and dates go only with the two history tables and, as with start-from-id, not without
    // a named table.
    if (key != "COMMON_STAT_HISTORY" && key != "PLUGIN_STAT_HISTORY") {
        const char* scope = "anything but *_stat_history tables";
        if (arguments.startToken != defaults.startToken) ThrowUnsupportedArgument("start-token", scope);
        if (arguments.endToken != defaults.endToken) ThrowUnsupportedArgument("end-token", scope);
        if (arguments.startDate != defaults.startDate) ThrowUnsupportedArgument("start-date", scope);
        if (arguments.endDate != defaults.endDate) ThrowUnsupportedArgument("end-date", scope);
    }
    // No table named means all tables, so there is nothing more to check.
    if (key.empty()) return;
    for (const std::string& known : MigrationTableKeys()) {
        if (known == key) return;
    }
    std::string list;
    // Every known key in lower case, joined with a comma and a space.
    for (const std::string& known : MigrationTableKeys()) list += (list.empty() ? "" : ", ") + ToLowerCopy(known);
    // The message quotes the argument as typed, not the upper-cased key.
    throw SpecificException<105>("The table \"" + arguments.onlyOneTable +
                                 "\" of the only-one-table argument is unknown; the tables are: " + list);
}

void RunSqlMigration(const cloud::SqlMigrationArguments& arguments) {
    Settings keys;
    ConfigFile::ReadSecureSection("EncryptionKeys", keys);
    // Read before anything is opened: a run must not get half way and then
    // fail for want of it.
    const std::string userPasswordKey = GetUserPasswordEncryptionKey(keys);
    // Arguments are checked after the key is read and before stale stagings are removed or any
    // database is opened.
    CheckSqlMigrationArguments(arguments);
    // Copies that a killed run staged (passwords among them) go first.
    RemoveStaleSourceStagings();

    // Declared before the connections and endpoints, so it is destroyed after them.
    db::MySqlInitializer mySql;
    // uris[kind] is opened as database kind, so the order here is the order of the kind numbers.
    const std::string uris[kMigrationDatabaseCount] = {arguments.auditDbUri, arguments.managementDbUri,
                                                       arguments.notificationDbUri, arguments.aggregationDbUri,
                                                       arguments.statHistoryDbUri};
    // Before any target is touched: a second run into the same targets
    // would fail on the first one's tables half way.
    MigrationTargetLocks locks;
    // locks is declared before connections and endpoints, so it is destroyed after them, at the
    // very end of the run.
    for (int32_t kind = 0; kind < kMigrationDatabaseCount; ++kind) locks.Lock(uris[kind], kind);
    std::unique_ptr<db::Connection> connections[kMigrationDatabaseCount];
    bool allInMemory = true;
    for (int32_t kind = 0; kind < kMigrationDatabaseCount; ++kind) {
        // Foreign-key checks are on unless disableForeignKeyChecks is set.
        connections[kind] = OpenMigrationDatabase(uris[kind], kind, !arguments.disableForeignKeyChecks);
        // Each target gets the table that holds the step marks before any step is looked up in it.
        EnsureMigrationStepTable(*connections[kind]);
        // allInMemory stays true only if every one of the URIs is an in-memory one.
        allInMemory = allInMemory && IsInMemoryMigrationUri(uris[kind]);
    }
    if (allInMemory) {
        WriteRunLine("All five target databases are in memory: nothing of this run is kept when it ends.");
    }

    MigrationEndpoints endpoints(arguments, userPasswordKey, *connections[MigrationAuditDatabase],
                                 *connections[MigrationManagementDatabase],
                                 *connections[MigrationNotificationDatabase],
                                 *connections[MigrationAggregationDatabase],
                                 *connections[MigrationStatisticsHistoryDatabase]);
    // The table holds references into endpoints, which is declared first and so outlives it.
    const StepTable table = MakeStepTable(endpoints, arguments);
    // Its Key is what OpenPendingSources filters by, empty for every step.
    TableSelection selection(ToUpperByLocale(arguments.onlyOneTable));
    // All pending sources are opened before the first transaction below is begun.
    OpenPendingSources(table, selection.Key(), connections, arguments);
    // Each database kind below MigrationStatisticsHistoryDatabase runs inside its own
    // MigrationTransaction, one after another, so a failure in a later database leaves the earlier
    // ones as they were committed.
    for (int32_t kind = 0; kind < MigrationStatisticsHistoryDatabase; ++kind) {
        MigrationTransaction transaction(*connections[kind], kind);
        selection.ClearRequested();
        const bool ran = RunDatabaseSteps(kind, *connections[kind], selection, table, arguments);
        // CommitIfUsed is passed whether any step of this database ran.
        transaction.CommitIfUsed(ran);
        // The cache is released after the commit and before the next database starts.
        ReleaseMigrationDatabaseCache(*connections[kind]);
    }
    // The statistics history is written without a transaction of its own.
    RunDatabaseSteps(MigrationStatisticsHistoryDatabase, *connections[MigrationStatisticsHistoryDatabase], selection,
                     table, arguments);
}

/*
 * Lists every migration step in run order, each with its target database, a fixed table key and
 * the SQL tables it fills. This list alone fixes the order. Steps for the audit database come
 * first, then the management, notification, aggregation and statistics-history databases. A table
 * may appear in more than one step: the partner version table is filled by "PARTNER" and then
 * changed by "AUTO_DEPLOYMENT_PARTNER_SETTINGS", which therefore follows it. Every key is
 * upper-case letters and underscores, the form the step marks accept.
 */
#include "commands/database/migration/MigrationSteps.h"

#include "commands/database/migration/MigrationDatabases.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"

// Returns the same list on each call, built once; callers keep the reference and walk it in order.
const std::vector<MigrationStep>& MigrationSteps() {
    // A function-local static is initialised on the first call, and the language guarantees a
    // single initialisation even under concurrent first calls; the table-name functions run then,
    // not at program start.
    static const std::vector<MigrationStep> steps = {
        {MigrationAuditDatabase, "AUDIT", {AuditTableName()}},
        {MigrationManagementDatabase, "ACCOUNT", {AccountTableName()}},
        {MigrationManagementDatabase, "ACCOUNT_NODE", {AccountNodeTableName(), ReservedStorageTableName()}},
        {MigrationManagementDatabase, "ACCOUNT_LABEL", {AccountLabelTableName(), AccountLabelToAccountTableName()}},
        {MigrationManagementDatabase, "CUSTOM_COLUMN", {CustomColumnTableName(), CustomColumnValuesTableName()}},
        {MigrationManagementDatabase, "JOB", {JobTableName()}},
        // A partner's current version names its location.
        {MigrationManagementDatabase, "LOCATION", {LocationInfoTableName()}},
        {MigrationManagementDatabase,
         "PARTNER",
         {PartnerTableName(), PartnerPropertyTableName(), PartnerVersionTableName()}},
        // Sets a column of the partners' current versions: after them.
        {MigrationManagementDatabase, "AUTO_DEPLOYMENT_PARTNER_SETTINGS", {PartnerVersionTableName()}},
        {MigrationManagementDatabase, "PRODUCT", {ProductTableName()}},
        {MigrationManagementDatabase, "NOTIFICATION_TEMPLATE", {NotificationTemplateTableName()}},
        {MigrationManagementDatabase, "NOTIFICATION_TRANSPORT", {NotificationTransportTableName()}},
        {MigrationManagementDatabase, "STORAGE_NODE", {StorageNodeTableName()}},
        {MigrationManagementDatabase, "STORAGE_NODE_ENVIRONMENT", {StorageNodeEnvironmentTableName()}},
        {MigrationManagementDatabase, "USER", {UserTableName()}},
        {MigrationManagementDatabase, "USER_VIEW", {UserViewTableName(), CurrentUserViewTableName()}},
        {MigrationManagementDatabase, "STORAGE", {StorageNodeGroupTableName()}},
        {MigrationManagementDatabase, "LOCATION_DISTANCE", {LocationDistanceTableName()}},
        {MigrationManagementDatabase, "EULA", {EulaTableName()}},
        {MigrationManagementDatabase, "PARTNER_OPTION", {DefragmentationOptionTableName()}},
        {MigrationManagementDatabase, "MULTIPURPOSE_TOKEN", {MultiPurposeTokenTableName()}},
        {MigrationManagementDatabase, "AUTO_DEPLOYMENT_HISTORY", {AutoDeploymentHistoryTableName()}},
        {MigrationManagementDatabase, "NOTIFICATION_AMAZON_SES_EMAIL", {AmazonSesVerificationTableName()}},
        {MigrationManagementDatabase, "ACCOUNT_PROFILE", {AccountProfileTableName()}},
        {MigrationManagementDatabase, "ENCRYPTION_KEY_FINGERPRINT", {EncryptionKeyFingerprintTableName()}},
        {MigrationManagementDatabase,
         "NOTIFICATION_RULE",
         {NotificationRuleTableName(), NotificationInactiveRuleTableName()}},
        {MigrationManagementDatabase, "STAT", {CommonStatisticsTableName(), PluginStatisticsTableName()}},
        {MigrationManagementDatabase, "VIEW_DELIVERY", {ViewDeliveryTableName(), ViewDeliveryRecipientTableName()}},
        {MigrationManagementDatabase, "SALES_FORCE", {SalesForceIntegrationTableName()}},
        {MigrationManagementDatabase, "SHORT_LINK", {ShortLinkTableName()}},
        {MigrationNotificationDatabase, "NOTIFICATION_RULE_STATE", {NotificationRuleStateTableName()}},
        {MigrationNotificationDatabase, "NOTIFICATION_QUEUE", {NotificationQueueTableName()}},
        {MigrationNotificationDatabase, "NOTIFICATION_EXPRESSION_VALUE", {NotificationExpressionValueTableName()}},
        {MigrationAggregationDatabase, "AGGREGATION", {AggregateTableName(), AggregateValueTableName()}},
        {MigrationStatisticsHistoryDatabase, "COMMON_STAT_HISTORY", {CommonStatisticsHistoryTableName()}},
        {MigrationStatisticsHistoryDatabase, "PLUGIN_STAT_HISTORY", {PluginStatisticsHistoryTableName()}},
    };
    // The reference stays valid for the rest of the program, because the const vector is never
    // rebuilt or changed.
    return steps;
}

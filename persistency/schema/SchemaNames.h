/*
 * Declares functions that each hand back a const reference to the name of one SQL table or column,
 * or to one piece of join text, so that statement builders spell every identifier the same way.
 * The tables come first, in two groups: the management tables, then those of the audit,
 * aggregation and statistics-history databases. The columns and the join text follow. Only the
 * declarations are here, so the returned spellings and how long each string lives are set by the
 * definitions.
 */
#pragma once

#include <string>

// The names of the SQL tables and columns; statements take every name from
// these functions, never from outside input.

// Tables.
const std::string& UserTableName();
const std::string& PartnerVersionTableName();
const std::string& AccountTableName();
const std::string& AccountNodeTableName();
const std::string& AccountLabelTableName();
const std::string& AccountLabelToAccountTableName();
const std::string& AccountProfileTableName();
const std::string& AmazonSesVerificationTableName();
const std::string& AutoDeploymentHistoryTableName();
const std::string& CommonStatisticsTableName();
const std::string& DefragmentationOptionTableName();
const std::string& EncryptionKeyFingerprintTableName();
const std::string& EulaTableName();
const std::string& InvitationLinkTableName();
const std::string& JobTableName();
const std::string& MultiPurposeTokenTableName();
const std::string& PartnerTableName();
const std::string& PartnerPropertyTableName();
const std::string& PluginStatisticsTableName();
const std::string& CustomColumnTableName();
const std::string& CustomColumnValuesTableName();
const std::string& ProductTableName();
const std::string& LocationInfoTableName();
const std::string& LocationDistanceTableName();
const std::string& StorageNodeGroupTableName();
const std::string& StorageNodeTableName();
const std::string& StorageNodeEnvironmentTableName();
const std::string& ReservedStorageTableName();
const std::string& NotificationRuleTableName();
const std::string& NotificationInactiveRuleTableName();
const std::string& NotificationTemplateTableName();
const std::string& NotificationTransportTableName();
const std::string& UnsubscribedNotificationTableName();
const std::string& SalesForceIntegrationTableName();
const std::string& UserViewTableName();
const std::string& CurrentUserViewTableName();
const std::string& ViewDeliveryTableName();
const std::string& ViewDeliveryRecipientTableName();
const std::string& ShortLinkTableName();
const std::string& RestrainedPartnerInfoTableName();
const std::string& RestrainedUserInfoTableName();
const std::string& RegionTableName();
// The audit, aggregation and statistics-history databases.
const std::string& AuditTableName();
const std::string& AggregateTableName();
const std::string& AggregateValueTableName();
// Names the table that DeclareCommonHistoryTable builds. It holds one row per day and
// installation, with the shared statistics columns.
const std::string& CommonStatisticsHistoryTableName();
// Names the table that DeclarePluginHistoryTable builds. It holds one row per day, installation,
// statistics type and plugin.
const std::string& PluginStatisticsHistoryTableName();

// Columns.
const std::string& HistoricalDateColumnName();
// The history declarations use a column spelled "InstallationMode" as an Enumeration column. Its
// value refers to the "InstallationMode" enumeration table.
const std::string& InstallationModeColumnName();
// The plugin history table uses a column spelled "StatisticsType" as an Enumeration column whose
// values are 1 (Backup) and 2 (Restore).
const std::string& StatisticsTypeColumnName();
const std::string& TimestampColumnName();
const std::string& AccountIdColumnName();
const std::string& CabinetStorageNodeIdColumnName();
const std::string& CreationTimeColumnName();
const std::string& EmailAddressColumnName();
const std::string& EndpointColumnName();
const std::string& FlagsColumnName();
const std::string& HomeStorageNodeIdColumnName();
// TableDeclaration opens every table it builds with a primary-key column spelled "Id", as a
// literal.
const std::string& IdColumnName();
const std::string& InstallationIdColumnName();
const std::string& LabelColumnName();
const std::string& LabelIdColumnName();
const std::string& NameColumnName();
const std::string& NodeRoleColumnName();
const std::string& OrdinalColumnName();
const std::string& ParentJobIdColumnName();
const std::string& PartnerIdColumnName();
const std::string& PasswordColumnName();
const std::string& PluginColumnName();
// The shared statistics columns include a column spelled "ProfileId" as a nullable Id with no
// reference, so its value check only rejects negatives.
const std::string& ProfileIdColumnName();
const std::string& RemovalTimeColumnName();
const std::string& RootJobIdColumnName();
const std::string& StorageNodeGuidColumnName();
const std::string& StorageNodeIdColumnName();
// Both history tables declare a column spelled "Token" as Text of at most 36 characters.
const std::string& TokenColumnName();
const std::string& TokenTypeColumnName();

// The table text of the select that joins each recipient to its delivery.
const std::string& ViewDeliveryRecipientJoinText();

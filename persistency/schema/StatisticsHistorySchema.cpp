/*
 * Declares the statistics-history database: a per-installation table of shared statistics, a
 * per-plugin table, and the enumerations both refer to. TableDeclaration appends columns and
 * indexes in call order, so the order of the calls fixes the stored column and index order. The
 * column sets and enumerations are exposed so that other schemas can declare the same statistics
 * columns. Enumeration columns name their enumeration by text, and the reference is resolved only
 * when texts are generated from the finished schema.
 */
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/schema/TableDeclaration.h"

namespace {

void DeclareCommonHistoryTable(SchemaDefinition& schema) {
    TableDeclaration t(schema, CommonStatisticsHistoryTableName());
    // After the implicit Id come HistoricalDate, Token, Timestamp, PartnerId and Flags, and then
    // the shared set, which places InstallationId after MachineModel.
    t.Add("HistoricalDate", FieldType::Time);
    t.Text("Token", 36);
    t.Add("Timestamp", FieldType::Time);
    t.Add("PartnerId", FieldType::Id);
    t.Add("Flags", FieldType::Flags);
    DeclareCommonStatisticsColumns(t, true);
    t.UniqueIndex({"HistoricalDate", "Token", "InstallationId"});
    // Within one Token and InstallationMode, the index returns the newest HistoricalDate first.
    t.Index({"Token", "InstallationMode", IndexKey("HistoricalDate", Descending)});
}

void DeclarePluginHistoryTable(SchemaDefinition& schema) {
    TableDeclaration t(schema, PluginStatisticsHistoryTableName());
    t.Add("HistoricalDate", FieldType::Time);
    t.Text("Token", 36);
    // The plugin column set has no InstallationId, so this table declares one itself, right after
    // Token.
    t.Text("InstallationId", 36);
    t.Add("Timestamp", FieldType::Time);
    t.Add("PartnerId", FieldType::Id);
    // The "Plugin" enumeration does not exist yet at this point. It is added by
    // DeclareStatisticsEnumerations before the schema is returned.
    t.Enumeration("Plugin", "Plugin");
    DeclarePluginStatisticsColumns(t);
    t.Enumeration("StatisticsType", "StatisticsType");
    t.UniqueIndex({"HistoricalDate", "Token", "InstallationId", "StatisticsType", "Plugin"});
    t.Index({"Token", "StatisticsType", "Plugin", IndexKey("HistoricalDate", Descending)});
}

}  // namespace

// Passing false leaves out InstallationId, and every later column moves up one position.
void DeclareCommonStatisticsColumns(TableDeclaration& t, bool withInstallationId) {
    t.Add("UsedStorage", FieldType::Size);
    t.Add("TotalCabinetsCount", FieldType::Quantity);
    t.Add("CabStorageEfficiency", FieldType::Integer);
    t.Add("EfficientCabCount_0_25", FieldType::Quantity);
    t.Add("EfficientCabCount_25_50", FieldType::Quantity);
    t.Add("EfficientCabCount_50_75", FieldType::Quantity);
    t.Text("ActivePlugins", 32);
    t.Enumeration("SimpleStatus", "ProgramMode");
    // Only a flag is set here. What case-insensitivity means is left to the back-end text
    // builders.
    t.Text("DashboardEmail", 4096).CaseInsensitive();
    t.Text("DashboardLanguage", 38);
    t.Add("DashboardFrequency", FieldType::Flags);
    t.Add("TimeZoneOffsetMinutes", FieldType::Integer);
    t.Enumeration("OsType", "OsType");
    t.Text("OsVersion", 255);
    t.Text("ClientVersion", 255);
    t.Text("MachineName", 255);
    // These lengths become check triggers. For example, an IpAddress of 8321 characters aborts
    // with "<table>.IpAddress is longer than 8320".
    t.Text("IpAddress", 8320);
    t.Text("ExternalIpAddress", 64);
    t.Text("MacAddress", 2304);
    // Boolean columns are checked to be 0 or 1, and Flags columns to be between 0 and 2147483647.
    t.Add("LocalMirraneEnabled", FieldType::Boolean);
    t.Add("ServerSyncStatus", FieldType::Integer);
    t.Add("LocalMirraneSyncStatus", FieldType::Integer);
    t.Add("TotalArchivedSize", FieldType::Size);
    t.Text("RetentionUnits", 16);
    t.Text("ActivityDescription", 64);
    t.Text("MachineManufacturer", 255);
    t.Text("MachineModel", 255);
    if (withInstallationId) t.Text("InstallationId", 36);
    t.Enumeration("InstallationMode", "InstallationMode");
    t.Text("RestoreDashboardEmail", 4096).CaseInsensitive();
    t.Text("RestoreDashboardLanguage", 38);
    t.Add("RestoreDashboardFrequency", FieldType::Flags);
    t.Add("StandbyImageEnabled", FieldType::Boolean);
    t.Enumeration("StandbyImageStatus", "SessionStatus");
    // This is an Id without a reference, so its value check allows 0, and NULL passes.
    t.Add("ProfileId", FieldType::Id).Nullable();
    t.Add("ProfileVersion", FieldType::Integer);
    t.Add("HyperVVirtualMachineCount", FieldType::Quantity);
    t.Add("EsxVirtualMachineCount", FieldType::Quantity);
    t.Text("EncryptionStatus", 64);
}

void DeclarePluginStatisticsColumns(TableDeclaration& t) {
    t.Enumeration("LastSessionStatus", "SessionStatus");
    t.Add("LastSessionSelectedCount", FieldType::Quantity);
    t.Add("LastSessionProcessedCount", FieldType::Quantity);
    t.Add("LastSessionErrorsCount", FieldType::Quantity);
    t.Add("LastSessionSelectedSize", FieldType::Size);
    t.Add("LastSessionProcessedSize", FieldType::Size);
    t.Add("LastSessionSentSize", FieldType::Size);
    t.Add("ProtectedSize", FieldType::Size);
    t.Text("ColorBar", 32);
    t.Add("LastSuccessfulSessionTimestamp", FieldType::Time);
    t.Add("PreRecentSessionSelectedCount", FieldType::Quantity);
    t.Add("PreRecentSessionSelectedSize", FieldType::Size);
    t.Add("SessionDuration", FieldType::Integer);
    t.Add("Retention", FieldType::Integer);
    t.Add("LastSessionTimestamp", FieldType::Time);
    t.Enumeration("LastSuccessfulSessionStatus", "SessionStatus");
    t.Enumeration("LastCompletedSessionStatus", "SessionStatus");
    t.Add("LastCompletedSessionTimestamp", FieldType::Time);
}

void DeclareStatisticsEnumerations(SchemaDefinition& schema) {
    // DeclareEnumeration skips a name the schema already holds, so calling this again adds nothing
    // and keeps the first values.
    DeclareEnumeration(schema, "StatisticsType", {{"Backup", 1}, {"Restore", 2}});
    DeclareEnumeration(schema, "Plugin",
                       {{"FileSystem", 1},      {"SystemState", 2},
                        {"MsSql", 3},           {"VssExchange", 4},
                        {"RemovableMedia", 5},  {"NetworkShares", 6},
                        {"VssSystemState", 7},  {"VMWare", 8},
                        {"Total", 9},           {"VssMsSql", 10},
                        {"VssSharePoint", 11},  {"Oracle", 12},
                        {"Sims", 13},           {"VssHyperV", 14},
                        {"MySql", 15},          {"VirtualDisasterRecovery", 16},
                        {"BareMetalRestore", 17}, {"LinuxSystemState", 18},
                        {"ExchangeOnline", 19}, {"OneDriveOnline", 20}});
    DeclareEnumeration(schema, "ProgramMode", {{"Normal", 1}, {"Seeding", 2}, {"PreSeeding", 3}, {"PostSeeding", 4}});
    // These values start at 0, while ProgramMode starts at 1.
    DeclareEnumeration(schema, "InstallationMode",
                       {{"BackupAndRestore", 0},
                        {"RestoreOnly", 1},
                        {"BareMetalRestore", 2},
                        {"ManagedRestore", 3},
                        {"Initial", 4}});
    DeclareEnumeration(schema, "SessionStatus",
                       {{"Undefined", 0},
                        {"InProgress", 1},
                        {"Failed", 2},
                        {"Aborted", 3},
                        {"Skipped", 4},
                        {"Completed", 5},
                        {"Interrupted", 6},
                        {"NotStarted", 7},
                        {"CompletedWithErrors", 8},
                        {"InProgressWithFaults", 9},
                        {"OverQuota", 10},
                        {"NoSelection", 11},
                        {"Restarted", 12},
                        {"Blocked", 13},
                        {"Skipped_Obsolete", 14}});
    DeclareEnumeration(schema, "OsType", {{"Undefined", 0}, {"Workstation", 1}, {"Server", 2}});
}

// A snapshot is one day of one installation (and, in the plugin table, of
// one statistics type and plugin): the unique indexes make a second write
// of the same day replace the first on both back-ends.
SchemaDefinition DeclareStatisticsHistoryDatabaseSchema() {
    SchemaDefinition schema;
    // Tables are declared before enumerations. This is the stored order, and the rules are derived
    // only after the schema is complete.
    DeclareCommonHistoryTable(schema);
    DeclarePluginHistoryTable(schema);
    DeclareStatisticsEnumerations(schema);
    return schema;
}

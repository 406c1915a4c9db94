#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/schema/TableDeclaration.h"

// The current statistics of every installation of every account: the same
// statistics columns as the history, one row per installation (and per
// data source and kind for the plugin table).
void DeclareCurrentStatisticsTables(SchemaDefinition& schema) {
    DeclareStatisticsEnumerations(schema);

    TableDeclaration common(schema, CommonStatisticsTableName());
    common.Text("Token", 36);
    common.Text("InstallationId", 36);
    common.Add("Timestamp", FieldType::Time);
    common.Add("PartnerId", FieldType::Id);
    common.Add("Flags", FieldType::Flags);
    DeclareCommonStatisticsColumns(common, false);
    common.UniqueIndex({"Token", "InstallationId"});

    TableDeclaration plugin(schema, PluginStatisticsTableName());
    plugin.Text("Token", 36);
    plugin.Text("InstallationId", 36);
    plugin.Enumeration("Plugin", "Plugin");
    plugin.Enumeration("StatisticsType", "StatisticsType");
    plugin.Add("Timestamp", FieldType::Time);
    plugin.Add("PartnerId", FieldType::Id);
    DeclarePluginStatisticsColumns(plugin);
    plugin.UniqueIndex({"Token", "InstallationId", "StatisticsType", "Plugin"});
    plugin.Index({"Token", "StatisticsType", "Plugin"});
}

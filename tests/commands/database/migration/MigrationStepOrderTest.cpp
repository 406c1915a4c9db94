#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "commands/database/migration/MigrationDatabases.h"
#include "commands/database/migration/MigrationSteps.h"
#include "persistency/schema/SchemaRules.h"

namespace {

// Every foreign key of the five target schemas against the step order: the
// referenced table is filled by an earlier step of the same database, or by
// the same step; a reference to a table no step fills must be nullable.
TEST(MigrationStepOrderTest, ReferencedTablesAreFilledFirst) {
    const std::vector<MigrationStep>& steps = MigrationSteps();
    for (int32_t kind = 0; kind < kMigrationDatabaseCount; ++kind) {
        SCOPED_TRACE(GetMigrationDatabaseName(kind));
        const SchemaDefinition schema = GetMigrationDatabaseSchema(kind);
        // The first step of this database that writes each table.
        std::map<std::string, size_t> firstWriter;
        for (size_t at = 0; at < steps.size(); ++at) {
            if (steps[at].database != kind) continue;
            for (const std::string& table : steps[at].tables) {
                EXPECT_NE(schema.FindTable(table), nullptr) << steps[at].key << " names " << table;
                firstWriter.emplace(table, at);
            }
        }
        EXPECT_FALSE(firstWriter.empty());
        for (const TableDefinition& table : schema.Tables) {
            const auto writer = firstWriter.find(table.Name);
            if (writer == firstWriter.end()) continue;
            for (const ForeignKeyRule& key : ForeignKeysOf(schema, table)) {
                if (schema.FindTable(key.Target.Table) == nullptr || key.Target.Table == table.Name) continue;
                const std::string edge = table.Name + "." + key.Column + " -> " + key.Target.Table;
                const auto referenced = firstWriter.find(key.Target.Table);
                if (referenced == firstWriter.end()) {
                    EXPECT_TRUE(table.FindColumn(key.Column)->Nullable) << edge << ": no step fills the target";
                    continue;
                }
                EXPECT_LE(referenced->second, writer->second)
                    << edge << ": " << steps[referenced->second].key << " runs after "
                    << steps[writer->second].key;
            }
        }
    }
}

// The databases run one after another, and a key names one step.
TEST(MigrationStepOrderTest, StepsKeepTheirDatabaseOrderAndUniqueKeys) {
    std::set<std::string> keys;
    int32_t database = 0;
    for (const MigrationStep& step : MigrationSteps()) {
        EXPECT_GE(step.database, database) << step.key;
        database = step.database;
        EXPECT_TRUE(keys.insert(step.key).second) << step.key;
    }
    EXPECT_EQ(keys.size(), 36u);
}

}  // namespace

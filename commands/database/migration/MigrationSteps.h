#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One step of the migration: its target database, its table key and the SQL
// tables it writes.
struct MigrationStep {
    int32_t database;
    std::string key;
    std::vector<std::string> tables;
};

// Every step, in the order they run: a table that another table's foreign
// key refers to is filled by an earlier step (or by the same one).
const std::vector<MigrationStep>& MigrationSteps();

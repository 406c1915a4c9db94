/*
 * Compares every enumeration name table of the service's JSON forms with a data file of table,
 * value and name rows. Each table must read every listed name to its value and write each value as
 * its first listed name. Gaps must write as "Undefined", and one past the last value must also
 * write as "Undefined" with exactly one assertion raised. A second test checks that the JSON names
 * agree with the model's own text conversions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "service/serialization/AuditJson.h"
#include "service/serialization/EnvironmentJson.h"
#include "service/serialization/ErrorCodeNames.h"
#include "service/serialization/JobJson.h"
#include "service/serialization/LocationJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/UserJson.h"
#include "tests/support/AssertionRecorder.h"

namespace {

struct NameRow {
    int32_t value;
    std::string name;
};

std::filesystem::path NameTablesFile() {
    // QUINDLE_TEST_DATA overrides the data folder; otherwise it is the "data" folder three
    // directory levels above this source file.
    const char* data = std::getenv("QUINDLE_TEST_DATA");
    const std::filesystem::path folder =
        data != nullptr ? std::filesystem::path(data)
                        : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    return folder / "json-names" / "service-enumerations.txt";
}

// Table name to its rows, in the file's order.
std::map<std::string, std::vector<NameRow>> ReadNameTables() {
    std::ifstream file(NameTablesFile());
    EXPECT_TRUE(file.good()) << NameTablesFile();
    std::map<std::string, std::vector<NameRow>> tables;
    std::string line;
    while (std::getline(file, line)) {
        // Blank lines and lines starting with '#' are skipped; the table name runs up to the first
        // tab.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string table;
        NameRow row;
        std::getline(fields, table, '\t');
        // The >> operator skips leading whitespace before the value, and ignore(1) drops the one
        // separator after it, so the name is the rest of the line.
        fields >> row.value;
        fields.ignore(1);
        std::getline(fields, row.name);
        tables[table].push_back(row);
    }
    return tables;
}

// Every row of the reviewed file, both ways, and no value beyond them.
TEST(ServiceNameTablesTest, TablesMatchTheReviewedRows) {
    const std::map<std::string, const EnumNameMap*> maps = {
        {"AuthenticationStage", &AuthenticationStageNames()},
        {"DoubleCheckAuthenticationState", &DoubleCheckAuthenticationStateNames()},
        {"DoubleCheckStatus", &DoubleCheckStatusNames()},
        {"PartnerEntityKind", &PartnerEntityKindNames()},
        {"UserFlag", &UserFlagNames()},
        {"JobControlAction", &JobControlActionNames()},
        {"JobState", &JobStateNames()},
        {"JobType", &JobTypeNames()},
        {"LocationFlag", &LocationFlagNames()},
        {"NotificationRuleEntity", &NotificationRuleEntityNames()},
        {"NotificationRulePredicate", &NotificationRulePredicateNames()},
        {"NotificationTransportType", &NotificationTransportTypeNames()},
        {"RuleFlags", &RuleFlagsNames()},
        {"AuditActionResult", &AuditActionResultJsonNames()},
        {"AuditActionOperation", &AuditActionOperationJsonNames()},
        {"AuditActionEntity", &AuditActionEntityJsonNames()},
        {"ErrorCode", &ErrorCodeNames()},
        {"ActionPermissionTarget", &ActionPermissionTargetNames()},
        {"BillingType", &BillingTypeNames()},
        {"EnvironmentFeature", &EnvironmentFeatureNames()},
    };
    const auto tables = ReadNameTables();
    // Table counts must match and each file table must be in the map, so a table missing on either
    // side fails.
    ASSERT_EQ(tables.size(), maps.size());
    testsupport::AssertionRecorder recorder;
    for (const auto& [table, rows] : tables) {
        ASSERT_EQ(maps.count(table), 1u) << table;
        const EnumNameMap& names = *maps.at(table);
        // The first row of each table holds its Undefined value.
        EXPECT_EQ(names.Undefined(), rows.front().value) << table;
        // A value may carry several names: every name must read to it, but writing gives only the
        // first one listed.
        std::map<int32_t, std::string> firstNames;
        for (const NameRow& row : rows) {
            firstNames.emplace(row.value, row.name);
            EXPECT_EQ(names.FromString(row.name), row.value) << table << " " << row.name;
        }
        for (const auto& [value, name] : firstNames) EXPECT_EQ(names.ToString(value), name) << table << " " << value;
        // None of the checks so far may raise an assertion.
        EXPECT_TRUE(recorder.Expressions().empty()) << table;
        // Values between the lowest and highest listed ones that have no row must write as
        // "Undefined".
        for (int32_t value = firstNames.begin()->first; value < firstNames.rbegin()->first; ++value) {
            if (firstNames.count(value) == 0) {
                EXPECT_EQ(names.ToString(value), "Undefined") << table << " " << value;
            }
        }
        recorder.Clear();
        // One past the highest value writes "Undefined" and raises exactly one assertion; clearing
        // before and after counts only that call.
        EXPECT_EQ(names.ToString(firstNames.rbegin()->first + 1), "Undefined") << table;
        EXPECT_EQ(recorder.Expressions().size(), 1u) << table;
        recorder.Clear();
    }
}

// Where the model has its own texts, the JSON names agree with them, save
// the one the service spells differently.
TEST(ServiceNameTablesTest, JsonNamesAgreeWithTheModelsTexts) {
    testsupport::AssertionRecorder recorder;
    // Each JSON name for states 1 to 7 must be read back to the same value by the model's own
    // parser.
    for (int32_t state = 1; state <= 7; ++state) {
        EXPECT_EQ(DoubleCheckAuthenticationStateFromString(DoubleCheckAuthenticationStateNames().ToString(state)),
                  state);
    }
    for (int32_t entity = 0; entity <= 5; ++entity) {
        EXPECT_EQ(NotificationRuleEntityNames().ToString(entity),
                  NotificationRuleEntityToString(static_cast<NotificationRuleEntity::Enum>(entity)));
    }
    for (int32_t predicate = 0; predicate <= 7; ++predicate) {
        const std::string text =
            NotificationRulePredicateToString(static_cast<NotificationRulePredicate::Enum>(predicate));
        // Deleted is the one predicate whose JSON name differs from the model's text.
        EXPECT_EQ(NotificationRulePredicateNames().ToString(predicate),
                  predicate == NotificationRulePredicate::Deleted ? "Deleted_Deprecated" : text);
    }
    // Flag names must match the name constants declared on RuleFlags.
    EXPECT_EQ(RuleFlagsNames().ToString(RuleFlags::SelectedForRegistration), RuleFlags::SelectedForRegistrationName);
    EXPECT_EQ(RuleFlagsNames().ToString(RuleFlags::EventBased), RuleFlags::EventBasedName);
    // None of the conversions above may raise an assertion.
    EXPECT_TRUE(recorder.Expressions().empty());
}

}  // namespace

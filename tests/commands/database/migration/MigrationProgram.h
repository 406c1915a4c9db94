#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/db/DbTestSupport.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"

namespace migrationtest {

// A copy of the program (a hard link) in a scratch folder of its own, with
// the secure configuration it needs and a configuration that sends its log
// to logs/ in the data folder: the end-to-end cases run the real binary.
// Sources, targets and logs are in a data folder of their own (Path), in
// memory where the machine allows.
class MigrationProgramFolder {
public:
    MigrationProgramFolder();

    std::string Program() const;
    std::string Path(const std::string& name) const;
    // "cloud.sql.migration" over the source folder "db", every target in
    // a SQLite file named after the case and the database.
    std::vector<std::string> Migration(const std::string& target) const;
    // The lines of the program's log files, in order, each without its
    // date, level and thread prefix but with its level letter in front
    // ("L ", "W ", "E ").
    std::vector<std::string> LogLines() const;

private:
    testsupport::TempFolder m_folder;
    testsupport::TempFolder m_data{testsupport::TempFolder::Place::Memory};
};

std::vector<std::string> SplitLines(const std::string& text);

// Accounts 1 to count (partner 5, created at second `id`) in the folder's
// tables, and the location tables, empty.
void WriteNumberedAccounts(const std::string& folder, int32_t count);

// Audit records 1 to count (partner 3, user 4, an added account, at second
// 1000 + i) in the folder's audit table, each with the details given for i.
void WriteNumberedAudit(const std::string& folder, int32_t count, std::string (*details)(int32_t));

// Every source table of a full run, empty, as the classes' own opens make
// them, in the three source folders.
void CreateEmptySources(const std::string& db, const std::string& statdb, const std::string& aggrdb);

}  // namespace migrationtest

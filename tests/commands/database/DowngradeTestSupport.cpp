/*
 * Table helpers for the downgrade tests. WriteTable and ReadTable each create their own
 * environment and hold its mutex while the table is opened, used and closed. Each call therefore
 * leaves complete files that the command or a later read can open. SnapshotInput records the
 * source folder's files for before-and-after comparison.
 */
#include "DowngradeTestSupport.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/Fraction.h"
#include "codebase/CodeBaseTableFactory.h"
#include "tests/support/TextFile.h"

namespace downgrade_test {

void WriteTable(const std::string& folder, const std::string& name, const TableStructure& structure,
                const std::vector<std::function<void(ICodeBaseTable&)>>& fills) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
    CodeBaseTableFactory factory(folder);
    auto table = factory.CreateTable(*environment, name);
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    for (const auto& fill : fills) {
        // Each fill runs between Append and Commit, so it sets only the fields of the new record.
        auto append = table->Append(TableEditOptions{0, true});
        fill(*table);
        append->Commit();
    }
    table->CloseTable();
}

std::vector<std::string> ReadTable(const std::string& folder, const std::string& name,
                                   const std::function<void(ICodeBaseTable&)>& visit) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
    CodeBaseTableFactory factory(folder);
    auto table = factory.CreateTable(*environment, name);
    table->OpenTable(CodeBaseOpenMode::ReadOnly);
    std::vector<std::string> names;
    // Names come from the structure stored in the file, not from a passed one, so tests see the
    // layout the command actually wrote.
    const auto structure = table->ReadStructure();
    for (const FieldInfo& field : structure->GetFields()) {
        names.push_back(field.Name);
    }
    table->SelectTag("");
    // Walks from the first record until Skip reports no more; an empty table calls visit zero
    // times.
    for (bool more = table->Top(); more; more = table->Skip()) {
        visit(*table);
    }
    table->CloseTable();
    return names;
}

std::map<std::string, std::string> SnapshotInput(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        // rfind at position 0 is a prefix test. Every path under a downgrade_ folder starts with
        // that folder's name, so the whole output tree is left out. Directories are skipped as
        // well.
        if (relative.rfind("downgrade_", 0) == 0 || !entry.is_regular_file()) {
            continue;
        }
        files[relative] = testsupport::ReadTextFile(entry.path().string());
    }
    return files;
}

}  // namespace downgrade_test

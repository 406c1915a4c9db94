/*
 * Builds the field changes of a downgrade, makes the "downgrade_<stage>" folder, and copies whole
 * tables into it. TableRewriter collects changes per table and its Apply calls RewriteTable once
 * for each table in name order, reading from the input folder and writing to the downgrade folder.
 */
#include "commands/database/downgrade/TableChangeEngine.h"

#include <tuple>

#include "base/PathJoin.h"
#include "core/util/FileSystemHelper.h"

namespace cloud {

// Kind comes first, so in any table's set every Add sorts before every Remove, Rename and Shrink;
// Position decides next.
bool operator<(const FieldChange& a, const FieldChange& b) {
    return std::tie(a.Kind, a.Position, a.SourceName, a.TargetName, a.Size) <
           std::tie(b.Kind, b.Position, b.SourceName, b.TargetName, b.Size);
}

// An added field has only a target name; the source name stays empty.
FieldChange MakeAddChange(const std::string& name, uint64_t position, int32_t type, int64_t size) {
    return FieldChange{FieldChangeKind::Add, "", name, size, position, type};
}

// A removed field is named in SourceName, with size, position and type zero.
FieldChange MakeRemoveChange(const std::string& name) {
    return FieldChange{FieldChangeKind::Remove, name, "", 0, 0, 0};
}

// The old name goes in SourceName and the new one in TargetName.
FieldChange MakeRenameChange(const std::string& from, const std::string& to) {
    return FieldChange{FieldChangeKind::Rename, from, to, 0, 0, 0};
}

FieldChange MakeShrinkChange(const std::string& name, int64_t size) {
    return FieldChange{FieldChangeKind::Shrink, name, "", size, 0, 0};
}

std::string GetDowngradeFolder(const std::string& path, const std::string& stage) {
    const std::string folder = JoinPath(path, "downgrade_" + stage);
    // Run on every call, so building a TableRewriter creates the folder even when no change is
    // added later.
    FileSystemHelper::CreateDirectories(folder);
    return folder;
}

std::string CopyTableToDowngradeFolder(const std::string& stage, const std::string& path,
                                       const std::string& table) {
    const std::string folder = GetDowngradeFolder(path, stage);
    // The data file is always copied; true lets it replace an earlier copy.
    FileSystemHelper::CopyFile(JoinPath(path, table + ".d"),
                               JoinPath(folder, table + ".d"), true);
    // The memo file is copied only when the table has one.
    const std::string memo = JoinPath(path, table + ".e");
    if (FileSystemHelper::Exists(memo)) {
        FileSystemHelper::CopyFile(memo, JoinPath(folder, table + ".e"), true);
    }
    return folder;
}

TableRewriter::TableRewriter(const std::string& inputFolder, const std::string& stage)
    : m_inputFolder(inputFolder), m_outputFolder(GetDowngradeFolder(inputFolder, stage)) {}

void TableRewriter::AddChange(const std::string& table, const FieldChange& change) {
    // Adding an equal change twice keeps one entry in the set.
    m_changes[table].insert(change);
}

void TableRewriter::Apply() const {
    // The map visits tables in name order, one RewriteTable each, with all of that table's changes
    // at once.
    for (const auto& [table, changes] : m_changes) {
        RewriteTable(m_inputFolder, m_outputFolder, table, changes);
    }
}

void RemoveTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange(table, MakeRemoveChange(field));
    rewriter.Apply();
}

void ShrinkTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field, int64_t size) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange(table, MakeShrinkChange(field, size));
    rewriter.Apply();
}

}  // namespace cloud

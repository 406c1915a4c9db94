#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Byte-level layout changes of CodeBase data files: the header is edited
// and every record copied into a new file in the downgrade folder. The
// input files are only read.
namespace cloud {

enum class FieldChangeKind : int32_t { Add = 1, Remove = 2, Rename = 3, Shrink = 4 };

struct FieldChange {
    FieldChangeKind Kind = FieldChangeKind::Add;
    std::string SourceName;
    std::string TargetName;
    int64_t Size = 0;
    uint64_t Position = 0;
    int32_t Type = 0;

    // Type takes no part: two changes differing only in it are the same.
    friend bool operator<(const FieldChange& a, const FieldChange& b);
};

FieldChange MakeAddChange(const std::string& name, uint64_t position, int32_t type, int64_t size);
FieldChange MakeRemoveChange(const std::string& name);
FieldChange MakeRenameChange(const std::string& from, const std::string& to);
FieldChange MakeShrinkChange(const std::string& name, int64_t size);

// "<path>/downgrade_<stage>", created when missing.
std::string GetDowngradeFolder(const std::string& path, const std::string& stage);

// Copies table.d and, when present, table.e into the downgrade folder,
// replacing earlier copies; returns the folder.
std::string CopyTableToDowngradeFolder(const std::string& stage, const std::string& path,
                                       const std::string& table);

// Rewrites one table from inputFolder into outputFolder. The lines name the
// table in shownFolder when given (a work copy stands for the input).
void RewriteTable(const std::string& inputFolder, const std::string& outputFolder,
                  const std::string& table, const std::set<FieldChange>& changes,
                  const std::string& shownFolder = "");

// The changes of one stage run, per table; applied in table-name order.
class TableRewriter {
public:
    TableRewriter(const std::string& inputFolder, const std::string& stage);
    void AddChange(const std::string& table, const FieldChange& change);
    void Apply() const;
    const std::string& OutputFolder() const { return m_outputFolder; }

private:
    std::string m_inputFolder;
    std::string m_outputFolder;
    std::map<std::string, std::set<FieldChange>> m_changes;
};

void RemoveTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field);
void ShrinkTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field, int64_t size);

}  // namespace cloud

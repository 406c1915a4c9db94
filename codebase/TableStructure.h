#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codebase/FieldInfo.h"
#include "codebase/IndexInfo.h"

// The declared shape of a table: its fields in order and its tags.
class TableStructure {
public:
    TableStructure() = default;
    virtual ~TableStructure() = default;

    // Appends a field and places it at the next position. A name or size
    // beyond the limits only reaches the assertion hook.
    void AddField(FieldInfo field);
    void AddIndex(std::shared_ptr<const IIndexInfo> index);

    const std::vector<FieldInfo>& GetFields() const { return m_fields; }
    size_t GetFieldCount() const { return m_fields.size(); }
    const FieldInfo& GetField(size_t position) const { return m_fields.at(position); }
    // Case-insensitive; nullptr when there is no such field.
    const FieldInfo* FindField(const std::string& name) const;

    const std::vector<std::shared_ptr<const IIndexInfo>>& GetIndexes() const { return m_indexes; }
    size_t GetIndexCount() const { return m_indexes.size(); }

private:
    std::vector<FieldInfo> m_fields;
    std::vector<std::shared_ptr<const IIndexInfo>> m_indexes;
};

// A structure over a constant field list, with an optional callback that
// adds the tags.
class StaticTableStructure : public TableStructure {
public:
    using IndexBuilder = std::function<void(TableStructure&)>;
    StaticTableStructure(const FieldInfo* fields, size_t count, const IndexBuilder& buildIndexes = {});
};

// The 20-character key of a structure: for each field its name, type and
// size in decimal (size 0 for Int32, Double and Memo; an Int64 field counts
// as Numeric of size 8), lower-cased, hashed with HAVAL (256 bits, 5
// passes), upper-case hexadecimal, first 20 characters.
std::string ComputeTableFingerprint(const TableStructure& structure);

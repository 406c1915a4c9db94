/*
 * Holds a table's fields and tags in the order they are added. AddField sets each field's Position
 * to its index in the list.
 */
#include "codebase/TableStructure.h"

#include <strings.h>

void TableStructure::AddField(FieldInfo field) {
    CheckFieldLimits(field);
    field.Position = static_cast<int32_t>(m_fields.size());
    m_fields.push_back(std::move(field));
}

void TableStructure::AddIndex(std::shared_ptr<const IIndexInfo> index) {
    m_indexes.push_back(std::move(index));
}

const FieldInfo* TableStructure::FindField(const std::string& name) const {
    for (const FieldInfo& field : m_fields) {
        // Lengths are compared first, so strncasecmp over name.size() cannot accept a longer field
        // name that merely starts with the name.
        if (field.Name.size() == name.size() && ::strncasecmp(field.Name.c_str(), name.c_str(), name.size()) == 0) {
            return &field;
        }
    }
    return nullptr;
}

StaticTableStructure::StaticTableStructure(const FieldInfo* fields, size_t count, const IndexBuilder& buildIndexes) {
    for (size_t i = 0; i < count; ++i) {
        AddField(fields[i]);
    }
    if (buildIndexes) {
        buildIndexes(*this);
    }
}

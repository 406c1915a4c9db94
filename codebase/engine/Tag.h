#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codebase/engine/Field.h"
#include "codebase/engine/KeyExpression.h"
#include "codebase/engine/TagTree.h"

namespace xbase {

// A tag to create: a key expression, an optional filter (a condition a
// record must meet to be in the tag), unique (a second record with the
// same key is refused) and descending (walked from the greatest key).
struct TagDefinition {
    std::string name;
    std::string expression;
    std::string filter;
    bool unique = false;
    bool descending = false;
};

struct IndexEntry {
    std::string key;
    uint32_t recno = 0;
};

// Entries ordered by key bytes, then record number.
struct IndexEntryLess {
    bool operator()(const IndexEntry& a, const IndexEntry& b) const {
        const int c = a.key.compare(b.key);
        return c < 0 || (c == 0 && a.recno < b.recno);
    }
};

// Sorts entries; for a unique tag only the first record of each key stays.
// Returns the number of records left out.
size_t SortEntries(std::vector<IndexEntry>& entries, bool unique);

// One tag of an open table: its compiled expressions and its tree in the
// index file, read and changed page by page.
class Tag {
public:
    // storedName: the name in the index file's tag directory (at most 10
    // characters). The field list must outlive the tag.
    Tag(TagDefinition definition, std::string storedName, const std::vector<Field>& fields);

    const TagDefinition& Definition() const { return m_definition; }
    const std::string& StoredName() const { return m_storedName; }
    uint16_t KeyLength() const { return m_keyLength; }
    bool IsCharacter() const { return m_key.IsCharacter(); }
    char PadByte() const { return IsCharacter() ? ' ' : '\0'; }

    // The record's key; false when the filter leaves the record out.
    bool KeyOf(const uint8_t* record, uint32_t recno, std::string& key) const;
    // The tree; null while the tag has none (between a rebuild's steps).
    TagTree* Tree() const { return m_tree.get(); }
    // Inserts into a tag without unique keys wait in batches; a unique
    // tag looks each key up at once anyway.
    void SetTree(std::unique_ptr<TagTree> tree) {
        m_tree = std::move(tree);
        if (m_tree) {
            m_tree->SetBatched(!m_definition.unique);
        }
    }

private:
    TagDefinition m_definition;
    std::string m_storedName;
    KeyExpression m_key;
    KeyExpression m_filter;
    bool m_hasFilter = false;
    uint16_t m_keyLength = 0;
    std::unique_ptr<TagTree> m_tree;
};

}  // namespace xbase

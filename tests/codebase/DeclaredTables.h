#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codebase/TableStructure.h"

namespace codebase_test {

// One key item as the persistency classes declare it (IndexInfo::AddItem;
// the letter case is always kept).
struct DeclaredItem {
    std::string field = {};
    int direction = IndexInfo::None;
    int firstCharacter = -1;
    int length = 0;
};

struct DeclaredTag {
    std::string name = {};
    std::vector<DeclaredItem> items = {};
    bool unique = false;
    std::string filter = {};  // without the not-deleted part
    bool skipDeleted = true;  // every declared tag but one skips deleted records
};

// A table layout of the persistency classes over the table layer, with its
// tags. smallFields names fields that hold only 0 to n-1 in the generated
// records (flags that a tag filter tests), as pairs (field, n).
struct DeclaredTable {
    std::string name = {};
    std::vector<FieldInfo> fields = {};
    std::vector<DeclaredTag> tags = {};
    std::vector<std::pair<std::string, int>> smallFields = {};

    std::unique_ptr<TableStructure> Structure() const;
};

// Every table layout the persistency classes declare, current ones and the
// older ones the table downgrade writes.
const std::vector<DeclaredTable>& DeclaredTables();

}  // namespace codebase_test

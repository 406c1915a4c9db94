/*
 * Describes the tags a table should carry: a name, a filter and a key expression built from an
 * expression text plus items, and the flags that extend both. Each IndexInfo collects items
 * through AddItem, and GetExpression renders them for the mode the table is in. The two free
 * helpers build common one-item tags and hand them to a TableStructure.
 */
#include "codebase/IndexInfo.h"

#include <memory>

#include "codebase/TableStructure.h"
#include "core/logging/AssertionHook.h"

namespace {

// Filter text that SkipDeleted adds to a tag, alone or joined to the given filter with .AND.
const char* const kNotDeleted = ".NOT. DELETED()";

}  // namespace

std::string TagNameInMode(const std::string& compatibleName, IndexMode mode) {
    // An empty name is returned unchanged because back() needs at least one character. For
    // example, "CUSTNO" becomes "CUSTN#" in Binary mode.
    if (mode != IndexMode::Binary || compatibleName.empty()) {
        return compatibleName;
    }
    std::string name = compatibleName;
    name.back() = '#';
    return name;
}

IndexInfo::IndexInfo(std::string name, uint32_t flags) : IndexInfo(std::move(name), std::string(), flags) {}

IndexInfo::IndexInfo(std::string name, std::string filter, uint32_t flags)
    : IndexInfo(std::move(name), std::move(filter), flags, std::string()) {}

IndexInfo::IndexInfo(std::string name, std::string filter, uint32_t flags, std::string expression)
    : m_name(std::move(name)), m_filter(std::move(filter)), m_flags(flags), m_expression(std::move(expression)) {
    QUINDLE_ASSERT(!((flags & PreserveNaturalOrder) && (flags & InvertNaturalOrder)));
}

IndexInfo& IndexInfo::AddItem(const std::string& field, int direction, int firstCharacter, int length,
                              int keepCase) {
    m_items.push_back(Item{field, direction, firstCharacter, length, keepCase});
    return *this;
}

// Branch order matters: firstCharacter > 0 wins over direction, so (F, Descending, 3, 5, 0) gives
// UPPER(SUBSTR(F,3,5)) and never DESCEND. The item (ID, None, -1, 10, 1) gives STR(ID,10,0) in
// Compatible mode and ASCEND(ID) in Binary mode.
std::string IndexInfo::GetExpression(IndexMode mode) const {
    std::string expression = m_expression;
    for (const Item& item : m_items) {
        if (!expression.empty()) {
            expression += "+";
        }
        const std::string& f = item.field;
        if (item.firstCharacter > 0) {
            const std::string substring =
                "SUBSTR(" + f + "," + std::to_string(item.firstCharacter) + "," + std::to_string(item.length) + ")";
            expression += item.keepCase != 0 ? substring : "UPPER(" + substring + ")";
        } else if (item.direction == Descending) {
            expression += "DESCEND(" + f + ")";
        } else if (item.direction == Ascending && item.length <= 0) {
            expression += "ASCEND(" + f + ")";
        } else if (item.length > 0) {
            if (mode == IndexMode::Binary && item.length == 10) {
                expression += "ASCEND(" + f + ")";
            } else {
                expression += "STR(" + f + "," + std::to_string(item.length) + ",0)";
            }
        } else {
            expression += f;
        }
    }
    if (m_flags & PreserveNaturalOrder) {
        expression += "+ASCEND(RECNO())";
    } else if (m_flags & InvertNaturalOrder) {
        expression += "+DESCEND(RECNO())";
    }
    return expression;
}

std::string IndexInfo::GetFilter() const {
    if (!(m_flags & SkipDeleted)) {
        return m_filter;
    }
    // For example, filter "A>1" with SkipDeleted becomes "A>1 .AND. .NOT. DELETED()".
    return m_filter.empty() ? std::string(kNotDeleted) : m_filter + " .AND. " + kNotDeleted;
}

void AddSingleFieldIndex(TableStructure& structure, const std::string& tagName, const std::string& fieldName,
                         int mode) {
    uint32_t flags = IIndexInfo::SkipDeleted;
    // Only mode 2 adds Unique here. Any other value leaves the tag non-unique.
    if (mode == 2) {
        flags |= IIndexInfo::Unique;
    }
    auto index = std::make_shared<IndexInfo>(tagName, flags);
    index->AddItem(fieldName, IndexInfo::None, -1, 10, 1);
    structure.AddIndex(index);
}

void AddSubstringIndex(TableStructure& structure, const std::string& tagName, const std::string& fieldName, int mode,
                       int length) {
    uint32_t flags = IIndexInfo::SkipDeleted;
    // Unlike AddSingleFieldIndex, every mode except 1 makes this tag unique.
    if (mode != 1) {
        flags |= IIndexInfo::Unique;
    }
    auto index = std::make_shared<IndexInfo>(tagName, flags);
    // firstCharacter 3 with keepCase 1 renders as SUBSTR(field,3,length) with no UPPER.
    index->AddItem(fieldName, IndexInfo::None, 3, length, 1);
    structure.AddIndex(index);
}

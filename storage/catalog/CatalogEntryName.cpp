/*
 * Tests catalog names: a plain entry name is a path step that also holds no separator and no NUL
 * byte.
 */
#include "storage/catalog/CatalogEntryName.h"

bool IsCatalogPathStep(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

bool IsPlainCatalogEntryName(const std::string& name) {
    // The explicit length 3 keeps the NUL byte in the searched set; the literal alone would end
    // before it.
    return IsCatalogPathStep(name) && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

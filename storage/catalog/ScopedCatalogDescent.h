#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/catalog/ICatalog.h"

namespace SynchronizationLegacy {

// Ascends a navigable catalog as often as it was descended through this
// guard when the guard ends. The catalog is not owned.
class ScopedCatalogDescent {
public:
    // A caller that has just descended once itself passes a count of 1.
    explicit ScopedCatalogDescent(ICatalog& catalog, uint64_t count = 0);
    // Descends into every element of the path in order.
    ScopedCatalogDescent(ICatalog& catalog, const std::vector<std::string>& path, bool createIfMissing);
    ~ScopedCatalogDescent();
    ScopedCatalogDescent(const ScopedCatalogDescent&) = delete;
    ScopedCatalogDescent& operator=(const ScopedCatalogDescent&) = delete;

    // On a failed descent ascends all and rethrows.
    void DescendPath(const std::vector<std::string>& path, bool createIfMissing);
    // Never throws: a failed ascent is logged and ends the ascending.
    void AscendAll() noexcept;
    uint64_t Count() const { return m_count; }

private:
    ICatalog& m_catalog;
    uint64_t m_count;
};

}  // namespace SynchronizationLegacy

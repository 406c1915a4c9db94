#pragma once

#include <cstdint>

#include "storage/factories/ICatalogFactory.h"

// Catalogs of one fixed local kind below root texts. With the read-only
// flag 1 every catalog made refuses changes (code 215).
class LocalCatalogsFactory : public SynchronizationLegacy::ICatalogFactory {
public:
    enum Family : int32_t {
        Null = 0,
        // Every factory of this family works in the one process-wide memory tree.
        Memory = 1,
        FileSystem = 2,
        LocalFileSystem = FileSystem,
    };

    LocalCatalogsFactory(Family family, int32_t readOnly) : m_family(family), m_readOnly(readOnly) {}

    // Null for a family outside the table (after the assertion hook).
    CatalogPtr CreateCatalog(const std::string& root) override;
    SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const std::string& root) override;

private:
    Family m_family;
    int32_t m_readOnly;
};

// The path-based part alone.
using LocalPathCatalogsFactory = LocalCatalogsFactory;

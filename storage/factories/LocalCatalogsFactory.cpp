/*
 * Builds catalogs of the factory's one family below a root, for both the current and the legacy
 * generation. Each catalog is wrapped in a read-only catalog when the read-only flag is exactly 1.
 * A family outside the enum's three values gives the assertion hook and a null result.
 */
#include "storage/factories/LocalCatalogsFactory.h"

#include "core/logging/AssertionHook.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyMemoryCatalog.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/NullCatalog.h"
#include "storage/catalog/ReadOnlyCatalog.h"
#include "storage/factories/RootedCatalog.h"

namespace {
// The same value goes to the memory catalogs of both generations.
constexpr int64_t kLocalFactoryMemoryChunk = 262144;
}  // namespace

CatalogPtr LocalCatalogsFactory::CreateCatalog(const std::string& root) {
    CatalogPtr catalog;
    switch (m_family) {
        case FileSystem:
            // The flag also reaches the file system itself as 1 or 0, so any value other than 1
            // counts as writable.
            catalog = std::make_shared<CrashProofLocalFileSystem>(SharedPath(root), 0, m_readOnly == 1 ? 1 : 0);
            break;
        case Memory:
            // The current memory catalog takes no root; the root goes to the RootedCatalog wrapper
            // instead. The legacy memory catalog takes the root directly.
            catalog = std::make_shared<RootedCatalog>(std::make_shared<MemoryCatalog>(true, kLocalFactoryMemoryChunk),
                                                      SharedPath(root));
            break;
        // The Null family ignores the root.
        case Null: catalog = std::make_shared<NullCatalog>(); break;
        default:
            // Reached only for a value cast into Family outside its members; the caller gets null
            // instead of a catalog.
            AssertionHook(__FILE__, __LINE__, "!\"Someone used static_cast<LocalCatalogsFactory::Family::Enum>?\"");
            return nullptr;
    }
    // Wrapping comes after the switch, so it covers every family, Null included.
    if (m_readOnly == 1) catalog = std::make_shared<ReadOnlyCatalog>(catalog, true);
    return catalog;
}

SynchronizationLegacy::CatalogPtr LocalCatalogsFactory::CreateLegacyCatalog(const std::string& root) {
    SynchronizationLegacy::CatalogPtr catalog;
    switch (m_family) {
        case FileSystem: catalog = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(root); break;
        case Memory:
            catalog = std::make_shared<SynchronizationLegacy::MemoryCatalog>(root, true, kLocalFactoryMemoryChunk);
            break;
        case Null: catalog = std::make_shared<SynchronizationLegacy::NullCatalog>(); break;
        default:
            AssertionHook(__FILE__, __LINE__, "!\"Someone used static_cast<LocalCatalogsFactory::Family::Enum>?\"");
            return nullptr;
    }
    if (m_readOnly == 1) catalog = std::make_shared<SynchronizationLegacy::ReadOnlyCatalog>(catalog, true);
    return catalog;
}

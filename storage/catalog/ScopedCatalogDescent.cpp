/*
 * Keeps a navigable catalog's depth balanced. m_count counts the descents made through the guard,
 * and AscendAll undoes them one by one, either from the destructor or after a failed DescendPath.
 */
#include "storage/catalog/ScopedCatalogDescent.h"

#include <exception>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace SynchronizationLegacy {

ScopedCatalogDescent::ScopedCatalogDescent(ICatalog& catalog, uint64_t count)
    : m_catalog(catalog), m_count(count) {}

ScopedCatalogDescent::ScopedCatalogDescent(ICatalog& catalog, const std::vector<std::string>& path,
                                           bool createIfMissing)
    : m_catalog(catalog), m_count(0) {
    DescendPath(path, createIfMissing);
}

ScopedCatalogDescent::~ScopedCatalogDescent() { AscendAll(); }

void ScopedCatalogDescent::DescendPath(const std::vector<std::string>& path, bool createIfMissing) {
    try {
        for (const std::string& element : path) {
            m_catalog.Descend(element, createIfMissing);
            // Counted only after Descend returns, so an element whose descent threw is never
            // ascended from.
            ++m_count;
        }
    } catch (...) {
        // Also undoes descents counted before this call. Example: with a count of 1 from the
        // constructor and a path of three that fails at the third, there are 1 + 2 = 3 ascents.
        AscendAll();
        throw;
    }
}

void ScopedCatalogDescent::AscendAll() noexcept {
    while (m_count > 0) {
        try {
            m_catalog.Ascend();
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Error) << "[ScopedCatalogDescent] Failed to ascend from generation "
                                            << m_count << ". Error: " << failure.what();
            // m_count keeps the depth that was not undone, so a later AscendAll, such as the
            // destructor's, tries again from that depth.
            return;
        } catch (...) {
            LogRecordStart(LogLevel::Error) << "[ScopedCatalogDescent] Failed to ascend from generation "
                                            << m_count << ". Error: unknown failure";
            return;
        }
        // Decremented only after a successful Ascend.
        --m_count;
    }
}

}  // namespace SynchronizationLegacy

/*
 * Hands out storage catalogs, each already positioned at one folder, in three ways.
 * AccountStorageLayout resolves the storage node endpoint through a resolver on every call. It
 * then either appends the folder path to the endpoint (PathCatalog) or opens a legacy catalog at
 * the node root and descends one folder at a time (Navigable). CommonStorageLayout does the same
 * below a fixed local root through the local factory. NullStorageLayout returns a fresh empty
 * catalog for each folder. Nothing is kept between calls; only the backup register catalog may be
 * wrapped around the shared list cache.
 */
#include "storage/backupregister/StorageLayouts.h"

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "storage/catalog/NullCatalog.h"
#include "storage/catalog/SharedPath.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

// Descends one level per name, in order, so each name is taken relative to the previous one:
// {"storage", "reg"} ends in reg below storage. The same create flag goes to every level.
void DescendAll(SynchronizationLegacy::ICatalog& catalog, const std::vector<std::string>& folders, bool create) {
    for (const std::string& folder : folders) catalog.Descend(folder, create);
}

// Throws code 106 with the given text appended. A layout built without a needed resolver therefore
// fails at the first call that needs it, not at construction.
[[noreturn]] void RefuseMissingResolver(const char* which) {
    throw SpecificException<106>(std::string("AccountStorageLayout: no ") + which);
}

}  // namespace

// Only the factory reference is kept; the resolvers and the list cache are shared pointers. Any
// resolver and the cache may be null. A null resolver throws only when a getter that uses it is
// called, and a null cache leaves the backup register catalog unwrapped.
AccountStorageLayout::AccountStorageLayout(RemoteCatalogsFactory& factory,
                                           std::shared_ptr<IEndpointResolver> endpointResolver,
                                           std::shared_ptr<IEndpointResolver> cabinetsResolver,
                                           std::shared_ptr<IEndpointResolver> cabinetsByArgumentResolver,
                                           std::shared_ptr<ListCacheCatalogBase::Cache> listCache)
    : m_factory(factory),
      m_endpointResolver(std::move(endpointResolver)),
      m_cabinetsResolver(std::move(cabinetsResolver)),
      m_cabinetsByArgumentResolver(std::move(cabinetsByArgumentResolver)),
      m_listCache(std::move(listCache)) {}

CatalogPtr AccountStorageLayout::PathCatalog(IEndpointResolver* resolver, const std::vector<std::string>& folders,
                                             const std::string* argument) {
    // The change log and common cabinets getters pass the main resolver unchecked, so a null main
    // resolver throws here.
    if (resolver == nullptr) RefuseMissingResolver("resolver for this catalog");
    SharedPath relative;
    // The folders are joined into one relative path before resolving, so the catalog opens
    // directly at the target folder and nothing is descended.
    for (const std::string& folder : folders) relative /= folder;
    StorageNodeEndpoint endpoint;
    // The argument goes through as given: null for every getter except the argument overload of
    // GetCabinetsCatalog.
    resolver->Resolve(endpoint, argument);
    // The resolved path is kept and the relative path is appended below it: a resolved path P with
    // {"storage", "cabs"} becomes P, then storage, then cabs.
    endpoint.Path = (SharedPath(endpoint.Path) / relative).String();
    return m_factory.CreateCatalog(endpoint);
}

SynchronizationLegacy::CatalogPtr AccountStorageLayout::Navigable(const std::vector<std::string>& folders, bool create,
                                                                  std::string* identity) {
    // Unlike PathCatalog, a missing main resolver first reaches the assertion hook and only then
    // throws.
    if (!m_endpointResolver) {
        QUINDLE_ASSERT_TEXT("endpointResolver");
        RefuseMissingResolver("endpointResolver");
    }
    StorageNodeEndpoint endpoint;
    // Navigable catalogs always use the main resolver with no argument.
    m_endpointResolver->Resolve(endpoint, nullptr);
    SynchronizationLegacy::CatalogPtr catalog = m_factory.CreateLegacyCatalog(endpoint);
    // Identity is written before descending, so it is already set if a descent then throws.
    if (identity) *identity = endpoint.Guid;
    DescendAll(*catalog, folders, create);
    return catalog;
}

// Both cabinets overloads reach the same folders below the endpoint; only the resolver and the
// argument differ.
CatalogPtr AccountStorageLayout::GetCabinetsCatalog(const std::string& argument) {
    return PathCatalog(m_cabinetsByArgumentResolver.get(), {"storage", "cabs"}, &argument);
}
CatalogPtr AccountStorageLayout::GetCabinetsCatalog() {
    return PathCatalog(m_cabinetsResolver.get(), {"storage", "cabs"}, nullptr);
}
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetBackupRegisterCatalog() {
    // Passes create as true, as do only the status, dumps and revision getters; every other
    // Navigable getter passes false.
    SynchronizationLegacy::CatalogPtr catalog = Navigable({"storage", "reg"}, true);
    // Only the recording cache is wired: the serving one may delete slices.
    if (m_listCache) return std::make_shared<RecordingListCacheCatalog>(catalog, m_listCache);
    return catalog;
}
CatalogPtr AccountStorageLayout::GetChangeLogCatalog() {
    return PathCatalog(m_endpointResolver.get(), {"storage", "br"}, nullptr);
}
CatalogPtr AccountStorageLayout::GetCommonCabinetsCatalog() {
    return PathCatalog(m_endpointResolver.get(), {"storage", "Win", "cabs"}, nullptr);
}
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetCommonBackupRegisterCatalog() {
    return Navigable({"storage", "Win", "reg"}, false);
}
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetPackagesCatalog() { return Navigable({"packages"}, false); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetSkinningCatalog() { return Navigable({"skinning"}, false); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetStatusCatalog() { return Navigable({"status"}, true); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetConfigCatalog() { return Navigable({"config"}, false); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetCommandCatalog() { return Navigable({"command"}, false); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetDumpsCatalog() { return Navigable({"dumps"}, true); }
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetDashboardsCatalog() {
    return Navigable({"dashboards"}, false);
}
SynchronizationLegacy::CatalogPtr AccountStorageLayout::GetRevisionCatalog(std::string& identity) {
    // The node endpoint's Guid is written into identity.
    return Navigable({"storage", "reg", "revision"}, true, &identity);
}

// The root is kept by value as the base of every catalog path.
CommonStorageLayout::CommonStorageLayout(LocalCatalogsFactory& factory, std::string root)
    : m_factory(factory), m_root(std::move(root)) {}

CatalogPtr CommonStorageLayout::PathCatalog(const std::string& folder) {
    return m_factory.CreateCatalog((SharedPath(m_root) / folder).String());
}

SynchronizationLegacy::CatalogPtr CommonStorageLayout::Navigable(const std::vector<std::string>& folders) {
    // Always opens at the root and passes create as true for every folder, unlike the account
    // layout, where most folders pass false.
    SynchronizationLegacy::CatalogPtr catalog = m_factory.CreateLegacyCatalog(m_root);
    DescendAll(*catalog, folders, true);
    return catalog;
}

// The argument is ignored; both overloads give the same cabinets catalog.
CatalogPtr CommonStorageLayout::GetCabinetsCatalog(const std::string&) { return GetCabinetsCatalog(); }
CatalogPtr CommonStorageLayout::GetCabinetsCatalog() { return PathCatalog("cabs"); }
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetBackupRegisterCatalog() { return Navigable({"reg"}); }
CatalogPtr CommonStorageLayout::GetChangeLogCatalog() { return PathCatalog("br"); }
CatalogPtr CommonStorageLayout::GetCommonCabinetsCatalog() { return PathCatalog("common_cabs"); }
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetCommonBackupRegisterCatalog() {
    return Navigable({"common_reg"});
}
// No folders, so the skinning catalog is the root itself.
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetSkinningCatalog() { return Navigable({}); }
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetConfigCatalog() { return Navigable({"config"}); }
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetCommandCatalog() { return Navigable({"command"}); }
SynchronizationLegacy::CatalogPtr CommonStorageLayout::GetRevisionCatalog(std::string& identity) {
    // The revision identity is the root path, where the account layout gives the node's Guid.
    identity = m_root;
    return Navigable({"reg", "revision"});
}

// Each call allocates a new empty catalog, so no two calls share one.
CatalogPtr NullStorageLayout::GetCabinetsCatalog(const std::string&) { return std::make_shared<NullCatalog>(); }
CatalogPtr NullStorageLayout::GetCabinetsCatalog() { return std::make_shared<NullCatalog>(); }
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetBackupRegisterCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
CatalogPtr NullStorageLayout::GetChangeLogCatalog() { return std::make_shared<NullCatalog>(); }
CatalogPtr NullStorageLayout::GetCommonCabinetsCatalog() { return std::make_shared<NullCatalog>(); }
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetCommonBackupRegisterCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetPackagesCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetSkinningCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetStatusCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetConfigCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetCommandCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetDumpsCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetDashboardsCatalog() {
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}
SynchronizationLegacy::CatalogPtr NullStorageLayout::GetRevisionCatalog(std::string& identity) {
    // Identity is cleared rather than left as the caller passed it.
    identity.clear();
    return std::make_shared<SynchronizationLegacy::NullCatalog>();
}

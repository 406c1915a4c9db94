/*
 * Declares IStorageLayout, the folder getters that synchronization code calls for an account's
 * storage. It also declares three implementations: one reached through a remote storage node, one
 * rooted at a local folder and one that yields empty catalogs. IEndpointResolver tells the remote
 * layout where its node is, and that layout calls a resolver again on every getter. Getters return
 * CatalogPtr or SynchronizationLegacy::CatalogPtr depending on the folder. Callers must handle a
 * null pointer from the local layout.
 */
#pragma once

#include <memory>
#include <string>

#include "core/util/StorageNodeEndpoint.h"
#include "storage/backupregister/ListCacheCatalogs.h"
#include "storage/catalog/ICatalog.h"

// Only referenced, so forward declarations are enough here.
class RemoteCatalogsFactory;
class LocalCatalogsFactory;

// Fills the endpoint of a storage node, given an optional text.
class IEndpointResolver {
public:
    // argument may be null; endpoint is an out parameter that the resolver fills.
    virtual void Resolve(StorageNodeEndpoint& endpoint, const std::string* argument) = 0;
    virtual ~IEndpointResolver() = default;
};

// Hands out a catalog for each folder of an account's storage, already
// positioned there, so that callers never compose folder names. A null
// pointer means the layout has no such folder. Every call resolves and
// creates anew.
class IStorageLayout {
public:
    // Same cabinets folder as the overload without an argument, but reached through a resolver
    // that is handed the argument.
    virtual CatalogPtr GetCabinetsCatalog(const std::string& argument) = 0;
    virtual CatalogPtr GetCabinetsCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetBackupRegisterCatalog() = 0;
    virtual CatalogPtr GetChangeLogCatalog() = 0;
    virtual CatalogPtr GetCommonCabinetsCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetCommonBackupRegisterCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetPackagesCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetSkinningCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetStatusCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetConfigCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetCommandCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetDumpsCatalog() = 0;
    virtual SynchronizationLegacy::CatalogPtr GetDashboardsCatalog() = 0;
    // Fills identity with what names the storage the revision catalog belongs to: the node's Guid,
    // the local root or an empty string, depending on the layout.
    virtual SynchronizationLegacy::CatalogPtr GetRevisionCatalog(std::string& identity) = 0;
    virtual ~IStorageLayout() = default;
};

// An account's storage on its storage node, reached through the resolvers
// and the remote catalogs factory (not owned: it outlives the layout).
class AccountStorageLayout : public IStorageLayout {
public:
    // listCache defaults to null; the backup register catalog is then returned unwrapped.
    AccountStorageLayout(RemoteCatalogsFactory& factory, std::shared_ptr<IEndpointResolver> endpointResolver,
                         std::shared_ptr<IEndpointResolver> cabinetsResolver,
                         std::shared_ptr<IEndpointResolver> cabinetsByArgumentResolver,
                         std::shared_ptr<ListCacheCatalogBase::Cache> listCache = nullptr);

    CatalogPtr GetCabinetsCatalog(const std::string& argument) override;
    CatalogPtr GetCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetBackupRegisterCatalog() override;
    CatalogPtr GetChangeLogCatalog() override;
    CatalogPtr GetCommonCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommonBackupRegisterCatalog() override;
    SynchronizationLegacy::CatalogPtr GetPackagesCatalog() override;
    SynchronizationLegacy::CatalogPtr GetSkinningCatalog() override;
    SynchronizationLegacy::CatalogPtr GetStatusCatalog() override;
    SynchronizationLegacy::CatalogPtr GetConfigCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommandCatalog() override;
    SynchronizationLegacy::CatalogPtr GetDumpsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetDashboardsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetRevisionCatalog(std::string& identity) override;

private:
    // Resolves with the given resolver, throwing if it is null, and builds a catalog whose
    // endpoint path already names the folders.
    CatalogPtr PathCatalog(IEndpointResolver* resolver, const std::vector<std::string>& folders,
                           const std::string* argument);
    // Resolves with the main resolver, opens the node root and descends folder by folder;
    // identity, when given, receives the endpoint's Guid.
    SynchronizationLegacy::CatalogPtr Navigable(const std::vector<std::string>& folders, bool create,
                                                std::string* identity = nullptr);

    RemoteCatalogsFactory& m_factory;
    // Used by every getter except the two cabinets overloads.
    std::shared_ptr<IEndpointResolver> m_endpointResolver;
    // Used only by GetCabinetsCatalog without an argument.
    std::shared_ptr<IEndpointResolver> m_cabinetsResolver;
    // Used only by GetCabinetsCatalog with an argument.
    std::shared_ptr<IEndpointResolver> m_cabinetsByArgumentResolver;
    // Shared list cache; null disables the recording wrapper.
    std::shared_ptr<ListCacheCatalogBase::Cache> m_listCache;
};

// A storage in a local folder, through the local catalogs factory (not owned).
class CommonStorageLayout : public IStorageLayout {
public:
    CommonStorageLayout(LocalCatalogsFactory& factory, std::string root);

    CatalogPtr GetCabinetsCatalog(const std::string& argument) override;
    CatalogPtr GetCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetBackupRegisterCatalog() override;
    CatalogPtr GetChangeLogCatalog() override;
    CatalogPtr GetCommonCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommonBackupRegisterCatalog() override;
    // Null, as for status and dumps: this layout has no such folder.
    SynchronizationLegacy::CatalogPtr GetPackagesCatalog() override { return nullptr; }
    SynchronizationLegacy::CatalogPtr GetSkinningCatalog() override;
    SynchronizationLegacy::CatalogPtr GetStatusCatalog() override { return nullptr; }
    SynchronizationLegacy::CatalogPtr GetConfigCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommandCatalog() override;
    SynchronizationLegacy::CatalogPtr GetDumpsCatalog() override { return nullptr; }
    // Dashboards share the config folder; each call still creates a new catalog.
    SynchronizationLegacy::CatalogPtr GetDashboardsCatalog() override { return GetConfigCatalog(); }
    SynchronizationLegacy::CatalogPtr GetRevisionCatalog(std::string& identity) override;

private:
    // Opens the root joined with one folder.
    CatalogPtr PathCatalog(const std::string& folder);
    // Opens the root and descends, passing create as true at each level.
    SynchronizationLegacy::CatalogPtr Navigable(const std::vector<std::string>& folders);

    LocalCatalogsFactory& m_factory;
    // Base of every catalog path and also the revision identity.
    std::string m_root;
};

// Every part of it is a new empty catalog; the revision identity is empty.
class NullStorageLayout : public IStorageLayout {
public:
    CatalogPtr GetCabinetsCatalog(const std::string& argument) override;
    CatalogPtr GetCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetBackupRegisterCatalog() override;
    CatalogPtr GetChangeLogCatalog() override;
    CatalogPtr GetCommonCabinetsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommonBackupRegisterCatalog() override;
    SynchronizationLegacy::CatalogPtr GetPackagesCatalog() override;
    SynchronizationLegacy::CatalogPtr GetSkinningCatalog() override;
    SynchronizationLegacy::CatalogPtr GetStatusCatalog() override;
    SynchronizationLegacy::CatalogPtr GetConfigCatalog() override;
    SynchronizationLegacy::CatalogPtr GetCommandCatalog() override;
    SynchronizationLegacy::CatalogPtr GetDumpsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetDashboardsCatalog() override;
    SynchronizationLegacy::CatalogPtr GetRevisionCatalog(std::string& identity) override;
};

#pragma once

#include <cstdint>
#include <memory>

#include "core/logging/AbortRegistry.h"
#include "storage/factories/ICatalogFactory.h"
#include "storage/webdav/WebDavProtocol.h"

// Catalogs of storage-node endpoints, by the endpoint's family: WebDAV over
// http or https (made interruptible and registered for Abort), a local or
// network-share folder for "FS". The read-only flag 1 wraps every catalog
// made in the read-only wrapper of the SynchronizationException kind.
// The factory never connects: catalogs connect at their first operation.
class RemoteCatalogsFactory : public IRemoteCatalogsFactory {
public:
    explicit RemoteCatalogsFactory(int32_t readOnly, const BrandingIdentityPair& identity = {});

    void Abort() override;
    void SetProxySettings(const ProxySettings& proxy) override;
    void SetBandwidthLimits(int64_t upload, int64_t download) override;
    void SetIntegerSetting1(int32_t value) override;
    void SetIntegerSetting2(int32_t value) override;
    void SetSslVersion(int32_t version) override;
    std::shared_ptr<HttpConnectionSettings> GetConnectionSettings() override { return m_settings; }
    void SetApplicationIdentity(const std::string& first, const std::string& second) override;
    void SetReadOnly(bool readOnly) override { m_readOnly = readOnly ? 1 : 0; }
    // Throws Exception 105 for a family text outside the table and for the
    // AZURE family, for which no catalog exists.
    CatalogPtr CreateCatalog(const StorageNodeEndpoint& endpoint) override;
    // The navigable catalog, its current folder at the endpoint's path. An
    // "FS" endpoint gives the local navigable catalog: shares are mounted folders.
    SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const StorageNodeEndpoint& endpoint);

    // Credentials sent over plain http are warned of once per process for each
    // family, address and user, however many catalogs reach them: true the
    // first time for the endpoint's, when the caller is to warn.
    static bool FirstPlainCredentialsNotice(const StorageNodeEndpoint& endpoint);

private:
    WebDavLink CreateWebDavLink(const StorageNodeEndpoint& endpoint, bool secure);
    CatalogPtr CreateWebDavCatalog(const StorageNodeEndpoint& endpoint, bool secure);

    int32_t m_readOnly;
    std::shared_ptr<HttpConnectionSettings> m_settings;
    std::shared_ptr<AbortRegistry> m_abortRegistry;
};

// The names the catalog's callers know the factory by.
using RemotePathCatalogsFactory = RemoteCatalogsFactory;
using WebDavCatalogFactory = RemoteCatalogsFactory;
using NodeCatalogFactory = RemoteCatalogsFactory;

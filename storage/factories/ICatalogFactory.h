#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "core/util/StorageNodeEndpoint.h"
#include "net/http/HttpConnectionSettings.h"
#include "storage/catalog/ICatalog.h"

// Makes a catalog below a root text.
class ICatalogFactory {
public:
    virtual CatalogPtr CreateCatalog(const std::string& root) = 0;
    virtual ~ICatalogFactory() = default;
};

using CatalogFactoryPtr = std::shared_ptr<ICatalogFactory>;

namespace SynchronizationLegacy {

class ICatalogFactory : public ::ICatalogFactory {
public:
    virtual SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const std::string& root) = 0;
};

}  // namespace SynchronizationLegacy

// Makes catalogs of storage-node endpoints; every WebDAV catalog it makes
// shares the factory's connection settings and can be aborted through it.
class IRemoteCatalogsFactory {
public:
    // Aborts every live WebDAV catalog this factory made; from any thread.
    virtual void Abort() = 0;
    virtual ~IRemoteCatalogsFactory() = default;
    virtual void SetProxySettings(const ProxySettings& proxy) = 0;
    // KiB per second; -1 unlimited.
    virtual void SetBandwidthLimits(int64_t upload, int64_t download) = 0;
    virtual void SetIntegerSetting1(int32_t value) = 0;
    virtual void SetIntegerSetting2(int32_t value) = 0;
    virtual void SetSslVersion(int32_t version) = 0;
    virtual std::shared_ptr<HttpConnectionSettings> GetConnectionSettings() = 0;
    virtual void SetApplicationIdentity(const std::string& first, const std::string& second) = 0;
    virtual void SetReadOnly(bool readOnly) = 0;
    virtual CatalogPtr CreateCatalog(const StorageNodeEndpoint& endpoint) = 0;
};

/*
 * Small factories for the seeding commands: a remote catalogs factory, a resolver from a storage
 * name to its storage node endpoint, and a management service client built from the device's
 * settings.
 */
#include "storage/backupregister/SeedingSupport.h"

#include <exception>

#include "core/config/LocalSettings.h"
#include "net/management/HttpManagementService.h"
#include "storage/factories/RemoteCatalogsFactory.h"

std::shared_ptr<RemoteCatalogsFactory> MakeRemoteCatalogsFactory(int32_t readOnly,
                                                                 const BrandingIdentityPair& identity) {
    return std::make_shared<RemoteCatalogsFactory>(readOnly, identity);
}

StorageNodeEndpoint StorageEndpointResolver::operator()(const std::string& storageName) {
    StorageNodeEndpoint endpoint;
    try {
        // m_value is cast to uint64_t, so -1 arrives as the largest value.
        m_lookup->GetStorageEndpoint(storageName, static_cast<uint64_t>(m_value), endpoint);
    } catch (const std::exception& failure) {
        throw UnresolvedEndpointException("Failed to resolve storage endpoint with name \"" + storageName +
                                          "\" : " + failure.what());
    }
    return endpoint;
}

std::shared_ptr<HttpManagementService> MakeDeviceManagementService(const Settings& settings, const std::string& user,
                                                                   const std::string& password,
                                                                   IManagementNodeProvider& nodeProvider,
                                                                   IHttpClient& httpClient,
                                                                   IAddressPicker& addressPicker) {
    const LocalSettings local(settings);
    // When the local settings hold no installation identifier, the empty text is passed on.
    const std::string installationId = local.HasInstallationId() ? local.GetInstallationId() : std::string();
    return std::make_shared<HttpManagementService>(nodeProvider, user, password, httpClient, addressPicker,
                                                   installationId);
}

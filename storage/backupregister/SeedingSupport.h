#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "core/logging/BrandingIdentityPair.h"
#include "core/util/StorageNodeEndpoint.h"

class RemoteCatalogsFactory;
class HttpManagementService;
class ICommunicationEndpointProvider;
class IManagementNodeProvider;
class IHttpClient;
class IAddressPicker;
class Settings;

// The storage node of a named storage could not be found.
class UnresolvedEndpointException : public Exception {
public:
    explicit UnresolvedEndpointException(const std::string& message) : Exception(message, 212) {}
};

// The remote catalogs factory of the seeding commands: readOnly 1 makes
// every catalog refuse changes, 0 leaves them writable; the family comes
// from each endpoint. The branding identity pair is the process's.
std::shared_ptr<RemoteCatalogsFactory> MakeRemoteCatalogsFactory(int32_t readOnly,
                                                                 const BrandingIdentityPair& identity);

// Turns a storage name into its storage node's endpoint through the
// management nodes; any failure becomes UnresolvedEndpointException. The
// lookup is not owned. Nothing is logged: the endpoint holds credentials.
class StorageEndpointResolver {
public:
    StorageEndpointResolver(ICommunicationEndpointProvider& lookup, int64_t value)
        : m_lookup(&lookup), m_value(value) {}
    virtual StorageNodeEndpoint operator()(const std::string& storageName);
    virtual ~StorageEndpointResolver() = default;

private:
    ICommunicationEndpointProvider* m_lookup;
    int64_t m_value;  // -1: the lookup's own attempts limit
};

// The management-node client set up for this device: its installation
// identifier when the settings hold one, else the empty text.
std::shared_ptr<HttpManagementService> MakeDeviceManagementService(const Settings& settings, const std::string& user,
                                                                   const std::string& password,
                                                                   IManagementNodeProvider& nodeProvider,
                                                                   IHttpClient& httpClient,
                                                                   IAddressPicker& addressPicker);

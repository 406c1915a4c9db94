#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/base/Exception.h"
#include "core/logging/BrandingIdentityPair.h"
#include "core/util/StorageNodeEndpoint.h"

class RemoteCatalogsFactory;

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

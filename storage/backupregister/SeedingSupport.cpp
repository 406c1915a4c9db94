#include "storage/backupregister/SeedingSupport.h"

#include "storage/factories/RemoteCatalogsFactory.h"

std::shared_ptr<RemoteCatalogsFactory> MakeRemoteCatalogsFactory(int32_t readOnly,
                                                                 const BrandingIdentityPair& identity) {
    return std::make_shared<RemoteCatalogsFactory>(readOnly, identity);
}

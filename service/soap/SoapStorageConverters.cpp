/*
 * Converts storage records to and from the wire. An empty wire name reads as no name. An add
 * request is built only when its three required members are there.
 */
#include "service/soap/SoapStorageConverters.h"

#include "base/Exception.h"

StorageInfo StorageInfoFromSoap(const mansvc__StorageInfo& wire) {
    StorageInfo storage;
    storage.Id = wire.id;
    if (!wire.name.empty()) storage.Name = OptionalNonEmptyString(wire.name);
    storage.PartnerId = wire.partnerId;
    storage.LocationId = wire.locationId;
    return storage;
}

mansvc__AddStorageRequest AddStorageRequestToSoap(const StorageInfo& storage) {
    // The member named is the first one missing, in the order Name, PartnerId, LocationId. A name
    // that is present but not specified counts as missing.
    const char* missing = !storage.Name.IsPresent() || !storage.Name.Value().IsSpecified() ? "Name"
                          : !storage.PartnerId.IsPresent()                                 ? "PartnerId"
                          : !storage.LocationId.IsPresent()                                ? "LocationId"
                                                                                           : nullptr;
    if (missing != nullptr) {
        ThrowSpecificException105(MessageStream() << "AddStorage: the storage has no " << missing << ".");
    }
    mansvc__AddStorageRequest request;
    request.name = storage.Name.Value().Get();
    request.partnerId = storage.PartnerId.Value();
    request.locationId = storage.LocationId.Value();
    return request;
}

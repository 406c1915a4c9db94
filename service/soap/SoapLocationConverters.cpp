/*
 * Converts location and region records to and from their management-service wire form, and refuses
 * on the way out a record without a name.
 */
#include "service/soap/SoapLocationConverters.h"

#include <new>

#include "base/Exception.h"

namespace {

// An absent id gives a null pointer, so no id is put on the wire. A present one is copied into
// memory from soap_malloc, which the gSOAP context owns and frees with its other data. A failed
// allocation becomes std::bad_alloc.
common__Id* LocationWireId(const OptionalValue<int32_t>& id, struct soap* context) {
    if (!id.IsPresent()) return nullptr;
    auto* wire = static_cast<common__Id*>(soap_malloc(context, sizeof(common__Id)));
    if (wire == nullptr) throw std::bad_alloc();
    *wire = id.Value();
    return wire;
}

}  // namespace

LocationInfo LocationInfoFromSoap(const mansvc__LocationInfo& wire) {
    LocationInfo location;
    if (wire.id != nullptr) location.Id = *wire.id;
    // An empty wire name leaves Name unset rather than holding an empty string, while a region
    // name below is copied even when empty.
    if (!wire.name.empty()) location.Name = OptionalNonEmptyString(wire.name);
    return location;
}

RegionInfo RegionInfoFromSoap(const mansvc__RegionInfo& wire) {
    RegionInfo region;
    if (wire.id != nullptr) region.Id = *wire.id;
    region.Name = wire.name;
    return region;
}

mansvc__LocationInfo LocationInfoToSoap(const LocationInfo& location, struct soap* context) {
    // Checked before anything is allocated, so a nameless location costs no context memory.
    if (!location.Name.IsPresent() || !location.Name.Value().IsSpecified()) {
        ThrowSpecificException105(MessageStream() << "AddLocation: the location has no Name.");
    }
    mansvc__LocationInfo wire;
    wire.id = LocationWireId(location.Id, context);
    wire.name = location.Name.Value().Get();
    return wire;
}

mansvc__RegionInfo RegionInfoToSoap(const RegionInfo& region, struct soap* context) {
    if (!region.Name.IsPresent() || region.Name.Value().empty()) {
        ThrowSpecificException105(MessageStream() << "AddRegion: the region has no Name.");
    }
    mansvc__RegionInfo wire;
    wire.id = LocationWireId(region.Id, context);
    wire.name = region.Name.Value();
    return wire;
}

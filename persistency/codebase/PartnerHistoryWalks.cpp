// Removed partners of a period and a parent's children at a time.
#include "core/config/NotImplementedException.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> PartnerPersistencyCodeBaseToBeInherited::EnumerateRemovedPartners(
    int32_t, const UnixTime&, const UnixTime&) {
    throw NotImplementedException("PartnerPersistencyCodeBaseToBeInherited::EnumerateRemovedPartners");
}

IPartnerPersistency::PartnerIterator PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnersAtTime(int32_t,
                                                                                                     const UnixTime&) {
    throw NotImplementedException("PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnersAtTime");
}

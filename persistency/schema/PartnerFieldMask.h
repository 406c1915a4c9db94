#pragma once

#include <memory>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "core/util/IPairForwardIterator.h"
#include "model/PartnerInfo.h"

// Partner versions with the time each became active.
using PartnerVersionPairIterator = IPairForwardIterator<PartnerInfo, OptionalValue<UnixTime>>;

// Resets (to unset or empty) every member of the partner whose field type is
// not in the set. The level stays whatever the set says: with the identifier
// and the parent it places the partner in the tree. Members of no field type
// (identifier, parent, external
// code, maximum update version, mail-from address, features restrictions,
// registration origin, takeover token) stay as they are; the Memo field type
// has no member of its own here.
void ApplyPartnerFieldMask(const PartnerFieldSet& fields, PartnerInfo& partner);

// Yields the owned sequence's pairs with the field mask applied to each
// partner; the time part passes unchanged.
class PartnerFieldMaskingEnumerator : public PartnerVersionPairIterator {
public:
    PartnerFieldMaskingEnumerator(std::unique_ptr<PartnerVersionPairIterator> inner, const PartnerFieldSet& fields);

    bool Next(PartnerInfo& partner, OptionalValue<UnixTime>& activeSince) override;

private:
    std::unique_ptr<PartnerVersionPairIterator> m_inner;
    PartnerFieldSet m_fields;
};

#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/PartnerSideRecords.h"

// A partner's storage-efficiency limits: at most one record per partner.
// Modify and remove of a partner without a record change nothing and do not
// fail; callers that must know check with GetDefragmentationOption first.
class IDefragmentationOptionPersistency {
public:
    // The option's own Id is ignored; returns the new record's id. A second
    // record for the same partner is a unique-constraint failure.
    virtual int32_t AddDefragmentationOption(const DefragmentationOption& option) = 0;
    // Finds the record by the option's PartnerId; its Id stays.
    virtual void ModifyDefragmentationOption(const DefragmentationOption& option) = 0;
    // False (and `option` untouched) when the partner has none.
    virtual bool GetDefragmentationOption(int32_t partnerId, DefragmentationOption& option) = 0;
    virtual void RemoveDefragmentationOption(int32_t partnerId) = 0;
    // Every record in Id order.
    virtual std::unique_ptr<IForwardIterator<DefragmentationOption>> EnumerateDefragmentationOptions() = 0;
    virtual ~IDefragmentationOptionPersistency() = default;
};

#pragma once

#include <cstdint>

#include "model/PartnerSideRecords.h"

using SalesForceInfo = SalesForceIntegrationInfo;

// A partner's integration state with the customer-relationship service, one
// record per partner.
class ISalesForceIntegrationPersistency {
public:
    // A partner that already has a record is a unique-constraint failure.
    // Returns the new record's id.
    virtual int32_t AddSalesForceIntegration(const SalesForceInfo& info) = 0;
    // False (and `info` untouched) when the partner has no record.
    virtual bool FindSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) = 0;
    // Replaces the partner's whole record: members absent here are dropped.
    virtual void ModifySalesForceIntegration(const SalesForceInfo& info) = 0;
    virtual ~ISalesForceIntegrationPersistency() = default;

    // Other names callers use for the operations above.
    bool GetSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) {
        return FindSalesForceIntegration(partnerId, info);
    }
};

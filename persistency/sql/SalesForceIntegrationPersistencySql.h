#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/ISalesForceIntegrationPersistency.h"

// SalesForce integration records in the table "SalesForceIntegration": one
// row per partner, its data as one JSON object in "LastIntegratedData"
// (partner state and level by name, times as second counts, unset members
// without a key). A second record of a partner and a missing partner are
// refused by the database. The connection is borrowed.
class SalesForceIntegrationPersistencySql : public ISalesForceIntegrationPersistency {
public:
    explicit SalesForceIntegrationPersistencySql(db::Connection& connection);

    int32_t AddSalesForceIntegration(const SalesForceInfo& info) override;
    bool FindSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) override;
    void ModifySalesForceIntegration(const SalesForceInfo& info) override;

private:
    db::Connection* m_connection;
};

#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/sql/StatementRecords.h"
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

    // The migration's insert: as AddSalesForceIntegration, but a record
    // without data (an empty memo) is stored with the empty object "{}"
    // instead of being refused by the NOT NULL column.
    int32_t AddMigratedSalesForceIntegration(const SalesForceInfo& info);

private:
    int32_t Add(const SalesForceInfo& info, const InsertStatement<SalesForceInfo>& insert);

    db::Connection* m_connection;
};

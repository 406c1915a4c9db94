#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/ICustomColumnPersistency.h"

// The partners' custom columns (table "CustomColumn") and the accounts'
// values in them (table "CustomColumnValues", one row per token and column,
// which this class keeps so by updating before inserting). The connection
// is borrowed.
class CustomColumnPersistencySql : public ICustomColumnPersistency {
public:
    explicit CustomColumnPersistencySql(db::Connection& connection);

    int32_t AddCustomColumn(const CustomColumnInfo& column) override;
    CustomColumnInfo GetCustomColumnInfoById(int32_t id) override;
    void ModifyCustomColumn(const CustomColumnInfo& column) override;
    // The column's values and the column go in one transaction (the
    // caller's when it holds one): no column is left without its values.
    void RemoveCustomColumn(int32_t id) override;
    // In Id order; partner 0 lists every column.
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateAllCustomColumns() override;
    CustomColumnValues GetAccountCustomColumnValues(const std::string& token) override;
    // One account at a time, in token order.
    std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>> EnumerateAccountCustomColumnValues()
        override;
    // Updates the stored rows of the named columns and inserts the others,
    // all in one transaction.
    void UpdateAccountCustomColumnValues(const std::string& token, const CustomColumnValues& values) override;
    void RemoveAccountCustomColumnValues(const std::string& token) override;

    // Stores the column with its own Id (the migration keeps ids).
    void InsertWithId(const CustomColumnInfo& column);

private:
    db::Connection* m_connection;
};

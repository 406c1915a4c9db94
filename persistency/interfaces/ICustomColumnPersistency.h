#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"
#include "model/CustomColumnInfo.h"

// Partners' custom columns and the accounts' values in them.
class ICustomColumnPersistency {
public:
    // Stores the column (its Id is ignored) and returns the new Id; a name
    // the partner uses already is a unique-constraint failure.
    virtual int32_t AddCustomColumn(const CustomColumnInfo& column) = 0;
    virtual CustomColumnInfo GetCustomColumnInfoById(int32_t id) = 0;
    // The column's Id names the record; the members that are set are written.
    virtual void ModifyCustomColumn(const CustomColumnInfo& column) = 0;
    // Removes the column and every value stored in it.
    virtual void RemoveCustomColumn(int32_t id) = 0;
    // The partner's columns; partner 0 lists every column.
    virtual std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateAllCustomColumns() = 0;
    virtual CustomColumnValues GetAccountCustomColumnValues(const std::string& token) = 0;
    // Every account that has values: its token and its values.
    virtual std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>>
    EnumerateAccountCustomColumnValues() = 0;
    // Sets the given columns' values of the account; the others stay.
    virtual void UpdateAccountCustomColumnValues(const std::string& token, const CustomColumnValues& values) = 0;
    virtual void RemoveAccountCustomColumnValues(const std::string& token) = 0;
    virtual ~ICustomColumnPersistency() = default;
};

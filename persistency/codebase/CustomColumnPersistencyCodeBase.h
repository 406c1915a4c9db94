#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/ICustomColumnPersistency.h"

// Partners' custom columns ("custom_column") and the accounts' values in
// them ("custom_column_value", by account token). Every operation holds
// the environment's recursive mutex; the enumerators lock it per step.
class CustomColumnPersistencyCodeBase : public ICustomColumnPersistency, public ICodeBaseTableOpener {
public:
    explicit CustomColumnPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~CustomColumnPersistencyCodeBase() override;
    CustomColumnPersistencyCodeBase(const CustomColumnPersistencyCodeBase&) = delete;
    CustomColumnPersistencyCodeBase& operator=(const CustomColumnPersistencyCodeBase&) = delete;

    // Converts a value file of the older layout; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddCustomColumn(const CustomColumnInfo& column) override;
    CustomColumnInfo GetCustomColumnInfoById(int32_t id) override;
    void ModifyCustomColumn(const CustomColumnInfo& column) override;
    // A column that does not exist is reported before any value is touched.
    void RemoveCustomColumn(int32_t id) override;
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateAllCustomColumns() override;
    CustomColumnValues GetAccountCustomColumnValues(const std::string& token) override;
    std::unique_ptr<IPairForwardIterator<std::string, CustomColumnValues>> EnumerateAccountCustomColumnValues()
        override;
    void UpdateAccountCustomColumnValues(const std::string& token, const CustomColumnValues& values) override;
    void RemoveAccountCustomColumnValues(const std::string& token) override;

private:
    void EnsureColumnsOpen();
    void EnsureValuesOpen();
    void SeekColumnOrFail(int32_t id);
    // A duplicate-name failure when another column of the partner has the
    // name; `self` (the column being changed) does not count.
    void CheckNameIsFree(const CustomColumnInfo& column, int32_t partnerId, int32_t self);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_columns;
    std::shared_ptr<CodeBaseTable> m_values;
};

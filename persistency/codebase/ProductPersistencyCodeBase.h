#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IProductPersistency.h"

// Products in the table "product", features kept as "Name=value" lines in
// a memo. Open converts both older structures (feature lines renamed, then
// the backup-selection feature upgraded).
class ProductPersistencyCodeBase : public IProductPersistency, public ICodeBaseTableOpener {
public:
    explicit ProductPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~ProductPersistencyCodeBase() override;
    ProductPersistencyCodeBase(const ProductPersistencyCodeBase&) = delete;
    ProductPersistencyCodeBase& operator=(const ProductPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    using IProductPersistency::EnumerateProducts;
    int32_t AddProduct(const ProductInfo& product) override;
    void ModifyProduct(const ProductInfo& product) override;
    void RemoveProduct(int32_t id) override;
    ProductInfo GetProduct(int32_t id) override;
    // A name longer than the stored names finds nothing.
    bool FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) override;
    ProductIterator EnumeratePartnerProducts(int32_t partnerId) override;
    ProductIterator EnumerateProducts() override;

private:
    void EnsureOpen();
    void SeekProduct(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};

// The conversion of the oldest feature lines: every line is kept and the
// three features that were renamed get a second line under the new name.
std::string RenameFeatureLines(const std::string& text);

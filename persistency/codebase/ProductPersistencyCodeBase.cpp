/*
 * Stores products in the "product" table, with each product's feature map serialized as text in a
 * memo column. Every public operation runs inside RunPersistencyOperation under the environment
 * mutex. It first calls EnsureOpen, then seeks by Id, by partner or by partner plus name, and
 * reads or writes the record through the shared Read/WriteProductRecord helpers. Open converts
 * files of older structures with the class's own two-step history, and RenameFeatureLines is the
 * first step of that conversion.
 */
#include "persistency/codebase/ProductPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "base/MessageStream.h"
#include "core/util/TextUtilities.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/ExactTextKeys.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

constexpr size_t kProductNameLength = 50;

// Positions 0 to 3 in this order are the column numbers that ReadProductRecord and
// WriteProductRecord use directly.
const FieldInfo kProductFields[] = {
    {"Id", FieldInfo::Int32},
    {"Name", FieldInfo::Character, 52},
    {"PartnerId", FieldInfo::Int32},
    {"FeatSet", FieldInfo::Memo},
};

const TableStructure& ProductStructure() {
    static const StaticTableStructure structure(kProductFields, std::size(kProductFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSingleFieldIndex(s, "Ptn_tag", "PartnerId", 1);
        // Unique over PartnerId plus Name: a second product with the same name under one partner
        // is refused, and RunPersistencyOperation turns that refusal into
        // DatabaseUniqueConstraintViolationException.
        auto byName = std::make_shared<IndexInfo>("PtnNam_tag", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
        byName->AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
        byName->AddItem("Name", IndexInfo::None, 3, 50, 1);
        s.AddIndex(byName);
    });
    return structure;
}

void CopyProductColumns(ICodeBaseTable& from, ICodeBaseTable& to) {
    // Only the plain columns are copied. Each conversion step builds the memo column itself,
    // because the memo's name and format change from version to version.
    for (const char* name : {"Id", "Name", "PartnerId"}) {
        to.CopyField(from, name);
    }
}

const TableStructureHistory& ProductHistory() {
    // The history is built once by the immediately invoked lambda and kept for the life of the
    // program, so Open can hand out a reference to it.
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        const std::string v1 = "16DDBEBE7A04EE6B1C07";
        const std::string v2 = "EA5A27E13F55BECC76C6";
        // Step one keeps the feature text under the new column FeatList, after RenameFeatureLines
        // has added lines for the renamed features.
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                CopyProductColumns(from, to);
                to.SetMemoValue("FeatList", RenameFeatureLines(from.GetMemoValue("Features")));
            },
            v1);
        // Each AddFieldChange pair records the memo column that this version drops (old field, no
        // new one) and the column it adds (no old field, new one).
        built->AddFieldChange(FieldInfo("Features", FieldInfo::Memo), std::nullopt, v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("FeatList", FieldInfo::Memo), v1, "");
        // Step two parses the FeatList lines into a FeatureMap, upgrades the selection features
        // and stores the map's text in FeatSet, the column the current structure reads.
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                CopyProductColumns(from, to);
                FeatureMap features;
                FeatureMapFromText(from.GetMemoValue("FeatList"), features);
                UpgradeSelectionFeatures(features);
                to.SetMemoValue("FeatSet", FeatureMapToText(features));
            },
            v2);
        built->AddFieldChange(FieldInfo("FeatList", FieldInfo::Memo), std::nullopt, v2, "");
        built->AddFieldChange(std::nullopt, FieldInfo("FeatSet", FieldInfo::Memo), v2, "");
        return built;
    }();
    return *history;
}

void ReadProductRecord(ICodeBaseTable& table, ProductInfo& product) {
    product.Id = table.GetInt32(0);
    // An empty stored name fails here with the text type's own error.
    product.Name = table.GetString(1);
    product.PartnerId = table.GetInt32(2);
    // Features is filled from the FeatSet memo at position 3.
    FeatureMapFromText(table.GetMemoValue(3), product.Features);
}

// Refuses an unset or too long name before anything is opened or written.
void CheckProductName(const ProductInfo& product) {
    // Only the length is checked: 50 characters pass and 51 are refused. The check runs before any
    // table work, so a refused name writes nothing.
    if (product.Name.Get().size() > kProductNameLength) {
        ThrowDatabaseLogicalException(MessageStream()
                                      << "The product name should be less or equal " << kProductNameLength << " symbols.");
    }
}

void WriteProductRecord(ICodeBaseTable& table, const ProductInfo& product, const std::string& featureText) {
    // The Id at position 0 is left untouched, so ModifyProduct keeps the stored Id and AddProduct
    // sets it itself before this call.
    table.SetString(1, product.Name.Get());
    table.SetMemoValue(3, featureText);
    table.SetInt32(2, product.PartnerId);
}

}  // namespace

std::string RenameFeatureLines(const std::string& text) {
    static const std::pair<const char*, const char*> renamed[] = {
        {"PhysicalToVirtualBackup", "StandbyImage"},
        {"FileSystemExamining", "AutomaticFileSelection"},
        {"FileChangeTracking", "BackupAccelerator"},
    };
    std::string result;
    size_t start = 0;
    // Lines are split on '\n'. Empty lines are dropped, and a last line without a newline still
    // gets one in the result.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        result += line + "\n";
        std::string name;
        std::string value;
        // A line that does not split into key and value counts whole as the name with an empty
        // value, so a bare "FileChangeTracking" also gets "BackupAccelerator=".
        if (!SplitKeyValue(line, name, value)) {
            name = line;
            value.clear();
        }
        for (const auto& [oldName, newName] : renamed) {
            if (name == oldName) {
                // Example: "FileChangeTracking=1\n" becomes
                // "FileChangeTracking=1\nBackupAccelerator=1\n", with the old line kept and the
                // new one following it.
                result += std::string(newName) + "=" + value + "\n";
            }
        }
    }
    return result;
}

ProductPersistencyCodeBase::ProductPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()), m_table(factory.CreateTable(*m_environment, "product")) {}

ProductPersistencyCodeBase::~ProductPersistencyCodeBase() {
    // The table is released before its environment is destroyed, because the table was created
    // from that environment.
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void ProductPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(ProductStructure(), CodeBaseOpenMode::ReadWrite);
}

// The history argument is ignored: Open always converts with ProductHistory.
void ProductPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(ProductStructure(), ProductHistory());
    });
}

void ProductPersistencyCodeBase::SeekProduct(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Product #" << id << " not found in the database");
    }
}

int32_t ProductPersistencyCodeBase::AddProduct(const ProductInfo& product) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // The name check and the feature serialization come before EnsureOpen, so a refusal leaves
        // the table unopened and unchanged.
        CheckProductName(product);
        const std::string features = FeatureMapToText(product.Features);
        EnsureOpen();
        // GetNextId is asked for field 0, the Id column. The same id is then passed to Append and
        // written into position 0.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        WriteProductRecord(*m_table, product, features);
        append->Commit();
        return id;
    });
}

void ProductPersistencyCodeBase::ModifyProduct(const ProductInfo& product) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        CheckProductName(product);
        const std::string features = FeatureMapToText(product.Features);
        EnsureOpen();
        // A product without an Id is sought as Id 0, and it fails as not found unless a record
        // with Id 0 exists.
        const int32_t id = product.Id.IsPresent() ? product.Id.Value() : 0;
        // SeekProduct leaves the table standing on the record, and Modify then edits that record.
        SeekProduct(id);
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteProductRecord(*m_table, product, features);
        modify->Commit();
    });
}

void ProductPersistencyCodeBase::RemoveProduct(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SeekProduct(id);
        // The seek comes first, so a missing id is reported as not found rather than handed to
        // Delete.
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

ProductInfo ProductPersistencyCodeBase::GetProduct(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SeekProduct(id);
        ProductInfo product;
        ReadProductRecord(*m_table, product);
        return product;
    });
}

bool ProductPersistencyCodeBase::FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->SelectTag("PtnNam_tag");
        // The key combines partnerId with the name, bounded to the 50-character name length of
        // PtnNam_tag.
        if (!m_table->SeekExact(ExactTextKey(*m_table, partnerId, name, kProductNameLength))) {
            return false;
        }
        // The record is read into a local first, so the caller's product is assigned only after
        // the whole read succeeds.
        ProductInfo found;
        ReadProductRecord(*m_table, found);
        product = found;
        return true;
    });
}

IProductPersistency::ProductIterator ProductPersistencyCodeBase::EnumeratePartnerProducts(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Ptn_tag is ordered by PartnerId, and the cursor starts at this partner's key. The
        // predicate returns Stop at the first record of another partner, which ends the walk after
        // the matching run.
        return MakeLockingEnumerator<ProductInfo>(
            MakeCursorEnumerator<ProductInfo>(m_table, "Ptn_tag",
                                              GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)),
                                              kForwardExactCursor, ReadProductRecord,
                                              [partnerId](ICodeBaseTable&, const ProductInfo& product) {
                                                  return product.PartnerId == partnerId ? CursorVerdict::Yield
                                                                                        : CursorVerdict::Stop;
                                              }),
            *m_environment);
    });
}

IProductPersistency::ProductIterator ProductPersistencyCodeBase::EnumerateProducts() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<ProductInfo>(
            MakeCursorEnumerator<ProductInfo>(m_table, "Id_tag", "", kForwardExactCursor, ReadProductRecord),
            *m_environment);
    });
}

/*
 * Records a table's past structures. Each version is keyed by the fingerprint it converts from and
 * carries a converter, a conversion kind and the field changes that lead to the next structure.
 * The Add overloads differ only in the kind they store. AddFieldChange attaches changes to a
 * version that has already been added. ConvertTableToActualStructure then finds versions with
 * FindVersion and derives each next structure with ApplyChanges.
 */
#include "codebase/TableStructureHistory.h"

#include <strings.h>

#include <algorithm>

#include "core/logging/AssertionHook.h"

namespace {

// Wraps a RecordConverterFunction so that the overloads taking plain functions can store it like
// any other converter.
class FunctionConverter : public IRecordConverter {
public:
    explicit FunctionConverter(RecordConverterFunction convert) : m_convert(std::move(convert)) {}
    void Convert(ICodeBaseTable& oldTable, ICodeBaseTable& newTable) override { m_convert(oldTable, newTable); }

private:
    RecordConverterFunction m_convert;
};

// Case-insensitive equality of whole names, the same rule as TableStructure::FindField.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

std::shared_ptr<IRecordConverter> MakeRecordConverter(RecordConverterFunction convert) {
    return std::make_shared<FunctionConverter>(std::move(convert));
}

bool TableStructureHistory::Version::CanConvertInPlace() const {
    // An empty change list counts as convertible, so an in-place version may be just a converter.
    // An added or removed field, or a type or size change, is refused.
    return std::all_of(changes.begin(), changes.end(), [](const FieldChange& change) {
        return change.oldField && change.newField && change.oldField->Type == change.newField->Type &&
               change.oldField->Size == change.newField->Size;
    });
}

void TableStructureHistory::Add(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint,
                                ConversionKind kind) {
    Version version;
    version.fingerprint = fingerprint;
    version.converter = std::move(converter);
    version.kind = kind;
    m_versions.push_back(std::move(version));
}

void TableStructureHistory::AddVersion(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint) {
    Add(std::move(converter), fingerprint, ConversionKind::CopyRecords);
}

void TableStructureHistory::AddVersion(RecordConverterFunction converter, const std::string& fingerprint) {
    Add(MakeRecordConverter(std::move(converter)), fingerprint, ConversionKind::CopyRecords);
}

void TableStructureHistory::AddTableConversionVersion(std::shared_ptr<IRecordConverter> converter,
                                                      const std::string& fingerprint) {
    Add(std::move(converter), fingerprint, ConversionKind::CopyTable);
}

void TableStructureHistory::AddTableConversionVersion(RecordConverterFunction converter,
                                                      const std::string& fingerprint) {
    Add(MakeRecordConverter(std::move(converter)), fingerprint, ConversionKind::CopyTable);
}

void TableStructureHistory::AddInPlaceVersion(std::shared_ptr<IRecordConverter> converter,
                                              const std::string& fingerprint) {
    Add(std::move(converter), fingerprint, ConversionKind::InPlace);
}

void TableStructureHistory::AddInPlaceVersion(RecordConverterFunction converter, const std::string& fingerprint) {
    Add(MakeRecordConverter(std::move(converter)), fingerprint, ConversionKind::InPlace);
}

void TableStructureHistory::AddFieldChange(std::optional<FieldInfo> oldField, std::optional<FieldInfo> newField,
                                           const std::string& fingerprint, const std::string& anchor) {
    // Only the first version with that fingerprint receives the change. If none matches, the
    // change is not stored and appended stays false for the assertion.
    bool appended = false;
    for (Version& version : m_versions) {
        if (version.fingerprint == fingerprint) {
            version.changes.push_back(FieldChange{std::move(oldField), std::move(newField), anchor});
            appended = true;
            break;
        }
    }
    QUINDLE_ASSERT(appended);
}

std::optional<size_t> TableStructureHistory::FindVersion(const std::string& fingerprint) const {
    // When fingerprints repeat, the first match wins.
    for (size_t i = 0; i < m_versions.size(); ++i) {
        if (m_versions[i].fingerprint == fingerprint) {
            return i;
        }
    }
    return std::nullopt;
}

std::unique_ptr<TableStructure> TableStructureHistory::ApplyChanges(const TableStructure& from,
                                                                   const Version& version) {
    std::vector<FieldInfo> fields = from.GetFields();
    // Changes apply in stored order. The old field is removed by name; the new one goes before the
    // anchor, or at the end when the anchor is empty or not found. Example: in [A, B, C], renaming
    // B to B2 anchored at C gives [A, B2, C]; with no anchor it gives [A, C, B2].
    for (const FieldChange& change : version.changes) {
        if (change.oldField) {
            fields.erase(std::remove_if(fields.begin(), fields.end(),
                                        [&](const FieldInfo& f) { return SameName(f.Name, change.oldField->Name); }),
                         fields.end());
        }
        if (change.newField) {
            auto before = fields.end();
            if (!change.anchor.empty()) {
                before = std::find_if(fields.begin(), fields.end(),
                                      [&](const FieldInfo& f) { return SameName(f.Name, change.anchor); });
            }
            fields.insert(before, *change.newField);
        }
    }
    auto structure = std::make_unique<TableStructure>();
    // AddField gives positions again, so each field's Position follows the new order.
    for (FieldInfo& field : fields) {
        structure->AddField(std::move(field));
    }
    return structure;
}

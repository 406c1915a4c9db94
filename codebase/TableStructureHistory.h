#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codebase/FieldInfo.h"
#include "codebase/TableStructure.h"

class ICodeBaseTable;

// Fills the new table's current record from the old table's current
// record (a whole-table converter fills the whole new table instead).
class IRecordConverter {
public:
    virtual ~IRecordConverter() = default;
    // Called once before each conversion run, so that state a converter
    // keeps across records (counters, maps, seen sets) starts afresh for
    // every file it converts.
    virtual void BeginRun() {}
    virtual void Convert(ICodeBaseTable& oldTable, ICodeBaseTable& newTable) = 0;
};

using RecordConverterFunction = std::function<void(ICodeBaseTable& oldTable, ICodeBaseTable& newTable)>;

// A callable as a converter.
std::shared_ptr<IRecordConverter> MakeRecordConverter(RecordConverterFunction convert);

// The older structures of one table, oldest first, each known by its
// fingerprint, with the field changes that lead to the next structure and
// the way its records are converted.
class TableStructureHistory {
public:
    enum class ConversionKind {
        // Every record copied into "new_" + table through the converter.
        CopyRecords,
        // One call of the converter with the old and the "new_" table.
        CopyTable,
        // Inside the file: the converter sees every record, then fields
        // are renamed in the header. Only renames qualify.
        InPlace,
    };

    // Removes oldField (by name) and inserts newField before the field
    // named anchor (at the end when anchor is empty or names no field).
    // Both given with the same type and size: a rename.
    struct FieldChange {
        std::optional<FieldInfo> oldField;
        std::optional<FieldInfo> newField;
        std::string anchor;
    };

    struct Version {
        std::string fingerprint;
        std::shared_ptr<IRecordConverter> converter;
        ConversionKind kind = ConversionKind::CopyRecords;
        std::vector<FieldChange> changes;
        // Every change renames a field of the same type and size.
        bool CanConvertInPlace() const;
    };

    void AddVersion(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint);
    void AddVersion(RecordConverterFunction converter, const std::string& fingerprint);
    void AddTableConversionVersion(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint);
    void AddTableConversionVersion(RecordConverterFunction converter, const std::string& fingerprint);
    void AddInPlaceVersion(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint);
    void AddInPlaceVersion(RecordConverterFunction converter, const std::string& fingerprint);

    // Appends to the first version with that fingerprint; an unknown
    // fingerprint reaches the assertion hook and adds nothing.
    void AddFieldChange(std::optional<FieldInfo> oldField, std::optional<FieldInfo> newField,
                        const std::string& fingerprint, const std::string& anchor);

    const std::vector<Version>& GetVersions() const { return m_versions; }
    // Index of the first version with the fingerprint; nullopt when none.
    std::optional<size_t> FindVersion(const std::string& fingerprint) const;

    // The structure after a version's changes applied to `from` (fields
    // only, placed anew).
    static std::unique_ptr<TableStructure> ApplyChanges(const TableStructure& from, const Version& version);

private:
    void Add(std::shared_ptr<IRecordConverter> converter, const std::string& fingerprint, ConversionKind kind);

    std::vector<Version> m_versions;
};

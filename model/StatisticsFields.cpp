#include "model/StatisticsFields.h"

#include <array>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "model/StatisticsFieldRows.h"

namespace {

constexpr int32_t RestoreSectionOffset = 440;
constexpr int32_t BackupSectionBase = 55;

// Indexed by data source number; 0 has no letter. Data sources 2 and 7 share "S".
constexpr std::array<char, 21> DataSourceLetters = {'\0', 'F', 'S', 'Q', 'X', 'R', 'N', 'S',
                                                    'W',  'T', 'Z', 'P', 'Y', 'C', 'H', 'L',
                                                    'V',  'B', 'K', 'G', 'J'};

// Indexed by slot; the characters do not follow slot order.
constexpr std::array<char, StatisticsField::SlotCount> SlotCharacters = {
    '0', '1', '2', '3', '4', '5', '7', '6', 'B', 'L', '8',
    '9', 'A', 'I', 'R', 'G', 'Q', 'J', 'O', 'K', 'M', '@'};

std::vector<StatisticsFieldDescriptor> BuildTable() {
    std::vector<StatisticsFieldDescriptor> table;
    table.reserve(StatisticsField::Count);
    auto append = [&table](const statistics_rows::Row* rows, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const statistics_rows::Row& row = rows[i];
            table.push_back({row.ShortName, row.Name, row.Description,
                             static_cast<StatisticsField::Enum>(row.Field), row.Type});
        }
    };
    append(statistics_rows::CommonRows, statistics_rows::CommonRowCount);
    append(statistics_rows::BackupRows, statistics_rows::PluginSectionRowCount);
    append(statistics_rows::RestoreRows, statistics_rows::PluginSectionRowCount);
    append(statistics_rows::FreeTextRows, statistics_rows::FreeTextRowCount);
    return table;
}

const std::vector<StatisticsFieldDescriptor>& Table() {
    static const std::vector<StatisticsFieldDescriptor> table = BuildTable();
    return table;
}

unsigned char UpperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

int32_t SlotFromCharacter(char c) {
    for (int32_t slot = 0; slot < StatisticsField::SlotCount; ++slot) {
        if (SlotCharacters[static_cast<size_t>(slot)] == c) {
            return slot;
        }
    }
    return -1;
}

// Lower field wins for codes shared by two fields.
ShortNameIndex BuildLookupIndex() {
    ShortNameIndex index;
    for (const StatisticsFieldDescriptor& descriptor : Table()) {
        const std::string& code = descriptor.ShortName;
        if (!IsValidDescriptor(descriptor) || (code.size() != 2 && code.size() != 3)) {
            continue;
        }
        const unsigned char zero = code.size() == 3 ? ZeroDimensionIndex(code[0]) : 0;
        const unsigned char c1 = static_cast<unsigned char>(code[code.size() - 2]);
        const unsigned char c2 = static_cast<unsigned char>(code[code.size() - 1]);
        if (!IsValidZeroDimensionIndex(zero) || !IsValidSymbolChar(c1) || !IsValidSymbolChar(c2)) {
            continue;
        }
        int32_t* cell = index.Cell(zero, c1, c2);
        if (*cell == -1) {
            *cell = descriptor.Field;
        }
    }
    return index;
}

}  // namespace

bool StatisticsField::IsRestoreStatisticsField(int32_t field) {
    return (field >= RestoreDashboardEmail && field <= RestoreDashboardLanguage) ||
           (field >= FirstRestorePluginField && field <= LastRestorePluginField);
}

const StatisticsFieldDescriptor& GetFieldDescriptors() { return Table().front(); }

std::span<const StatisticsFieldDescriptor> FieldDescriptorTable() { return Table(); }

bool IsValidDescriptor(const StatisticsFieldDescriptor& descriptor) {
    return descriptor.Type != StatisticsFieldType::Undefined;
}

bool IsValidStatisticsField(int32_t field) {
    return static_cast<uint32_t>(field) < static_cast<uint32_t>(StatisticsField::Count) &&
           IsValidDescriptor(Table()[static_cast<size_t>(field)]);
}

bool IsSecretStatisticsField(int32_t field) { return field == StatisticsField::Password; }

bool IsSecretStatisticsShortName(const std::string& shortName) {
    return IsSecretStatisticsField(StatisticsFieldFromShortName(shortName));
}

std::map<std::string, std::string> MaskSecretStatisticsValues(
    const std::map<std::string, std::string>& values) {
    std::map<std::string, std::string> masked = values;
    for (auto& [shortName, value] : masked) {
        if (IsSecretStatisticsShortName(shortName)) {
            value = "***";
        }
    }
    return masked;
}

std::string StatisticsFieldShortName(int32_t field) {
    if (!IsValidStatisticsField(field)) {
        QUINDLE_ASSERT(false);
        return std::string();
    }
    return Table()[static_cast<size_t>(field)].ShortName;
}

int32_t PluginStatisticsFieldIndex(int32_t dataSource, int32_t slot, bool restore) {
    return StatisticsField::SlotCount * dataSource + slot + BackupSectionBase +
           (restore ? RestoreSectionOffset : 0);
}

std::string PluginStatisticsFieldShortName(int32_t dataSource, int32_t slot, bool restore) {
    return StatisticsFieldShortName(PluginStatisticsFieldIndex(dataSource, slot, restore));
}

std::string DataSourceShortName(int32_t dataSource) {
    if (!IsValidDataSource(dataSource)) {
        return std::string();
    }
    return std::string(1, DataSourceLetters[static_cast<size_t>(dataSource)]);
}

DataSource::Enum DataSourceFromShortName(const std::string& text) {
    if (text.size() != 1) {
        return DataSource::Undefined;
    }
    // The first match wins, so "S" gives SystemState.
    for (int32_t source = DataSource::First; source <= DataSource::Last; ++source) {
        if (DataSourceLetters[static_cast<size_t>(source)] == text[0]) {
            return static_cast<DataSource::Enum>(source);
        }
    }
    return DataSource::Undefined;
}

std::string PluginFieldSlotShortName(int32_t slot) {
    if (slot < 0 || slot >= StatisticsField::SlotCount) {
        QUINDLE_ASSERT(false);
        return std::string();
    }
    return std::string(1, SlotCharacters[static_cast<size_t>(slot)]);
}

int32_t ParsePluginFieldShortName(const std::string& shortName, DataSource::Enum& dataSource,
                                  bool& restore) {
    // Codes come from outside (JSON keys, filters, replies): any other length
    // has no slot and is never read past its end.
    const size_t size = shortName.size();
    if (size != 2 && size != 3) {
        return -1;
    }
    restore = size == 3;
    if (restore && shortName[0] != 'R') {
        return -1;
    }
    dataSource = DataSourceFromShortName(shortName.substr(size - 2, 1));
    return SlotFromCharacter(shortName[size - 1]);
}

int32_t StatisticsFieldFromShortName(const std::string& shortName) {
    static ShortNameIndex index = BuildLookupIndex();
    const size_t size = shortName.size();
    if ((size != 2 && size != 3) || (size == 3 && shortName[0] != 'R')) {
        return -1;
    }
    const unsigned char c1 = static_cast<unsigned char>(shortName[size - 2]);
    const unsigned char c2 = static_cast<unsigned char>(shortName[size - 1]);
    if (!IsValidSymbolChar(c1) || !IsValidSymbolChar(c2)) {
        return -1;
    }
    return *index.Cell(size == 3 ? 1 : 0, c1, c2);
}

bool IsValidSymbolChar(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '@' || (c >= 'A' && c <= 'Z');
}

bool IsValidZeroDimensionIndex(unsigned char index) { return index == 0 || index == 1; }

unsigned char ZeroDimensionIndex(unsigned char c) { return UpperAscii(c) == 'R' ? 1 : 255; }

ShortNameIndex::ShortNameIndex() { Reset(); }

void ShortNameIndex::Reset() {
    for (auto& plane : m_cells) {
        for (auto& line : plane) {
            for (int32_t& cell : line) {
                cell = -1;
            }
        }
    }
}

int32_t* ShortNameIndex::Cell(unsigned char zeroDimension, unsigned char c1, unsigned char c2) {
    if (!IsValidZeroDimensionIndex(zeroDimension) || !IsValidSymbolChar(c1) ||
        !IsValidSymbolChar(c2)) {
        QUINDLE_ASSERT_TEXT(
            "IsValidZeroDimensionIndex(c0) && IsValidSymbolChar(c1) && IsValidSymbolChar(c2)");
        return nullptr;
    }
    return &m_cells[zeroDimension][c1 - '0'][c2 - '0'];
}

void CheckPluginFieldSection(std::span<const StatisticsFieldDescriptor> table, int32_t firstField,
                             int32_t lastField, int32_t dataSourceCount,
                             const std::string& prefix) {
    int32_t fieldIndex = firstField;
    for (int32_t source = 1; source <= dataSourceCount; ++source) {
        for (int32_t slot = 0; slot < StatisticsField::SlotCount; ++slot) {
            const std::string shortName =
                prefix + DataSourceShortName(source) + PluginFieldSlotShortName(slot);
            const size_t row = static_cast<size_t>(fieldIndex + slot);
            if (row >= table.size()) {
                QUINDLE_ASSERT_TEXT(
                    "GetFieldDescriptors()[fieldIndex].ShortName == shortName || "
                    "!IsValidDescriptor(GetFieldDescriptors()[fieldIndex])");
                continue;
            }
            const StatisticsFieldDescriptor& descriptor = table[row];
            if (descriptor.ShortName != shortName && IsValidDescriptor(descriptor)) {
                QUINDLE_ASSERT_TEXT(
                    "GetFieldDescriptors()[fieldIndex].ShortName == shortName || "
                    "!IsValidDescriptor(GetFieldDescriptors()[fieldIndex])");
            }
        }
        fieldIndex += StatisticsField::SlotCount;
    }
    if (fieldIndex - 1 != lastField) {
        QUINDLE_ASSERT_TEXT("fieldIndex -1 == endPluginSection");
    }
}

void CheckFieldDescriptorTable(std::span<const StatisticsFieldDescriptor> table,
                               ShortNameIndex& index) {
    index.Reset();
    for (size_t i = 0; i < table.size(); ++i) {
        const StatisticsFieldDescriptor& descriptor = table[i];
        if (!IsValidDescriptor(descriptor)) {
            continue;
        }
        if (descriptor.Field != static_cast<StatisticsField::Enum>(i)) {
            QUINDLE_ASSERT_TEXT("descriptor.Field == static_cast<StatisticsField::Enum>(i)");
        }
        const std::string& code = descriptor.ShortName;
        const size_t size = code.size();
        const bool restore = StatisticsField::IsRestoreStatisticsField(descriptor.Field);
        if (!((size == 2 && !restore) || (size == 3 && restore))) {
            QUINDLE_ASSERT_TEXT(
                "(size == 2 && !StatisticsField::IsRestoreStatisticsField(descriptor.Field)) || "
                "(size == 3 && StatisticsField::IsRestoreStatisticsField(descriptor.Field))");
        }
        // A code of another length addresses no cell.
        if (size != 2 && size != 3) {
            continue;
        }
        const unsigned char zero = size == 3 ? ZeroDimensionIndex(code[0]) : 0;
        int32_t* cell = index.Cell(zero, UpperAscii(code[size - 2]), UpperAscii(code[size - 1]));
        if (cell == nullptr) {
            continue;
        }
        DataSource::Enum dataSource = DataSource::Undefined;
        bool restoreCode = false;
        const int32_t slot = ParsePluginFieldShortName(code, dataSource, restoreCode);
        if (*cell == -1) {
            *cell = static_cast<int32_t>(i);
        } else if (dataSource == DataSource::SystemState && slot != -1) {
            // Data sources 2 and 7 share the letter "S"; the earlier field keeps the code.
        } else {
            QUINDLE_ASSERT_TEXT("index == -1");
            *cell = static_cast<int32_t>(i);
        }
    }
}

void CheckFieldDescriptors() {
    static ShortNameIndex index;
    const std::span<const StatisticsFieldDescriptor> table = FieldDescriptorTable();
    CheckPluginFieldSection(table, StatisticsField::FirstBackupPluginField,
                            StatisticsField::LastBackupPluginField, DataSource::Last, "");
    CheckPluginFieldSection(table, StatisticsField::FirstRestorePluginField,
                            StatisticsField::LastRestorePluginField, DataSource::Last, "R");
    CheckFieldDescriptorTable(table, index);
}

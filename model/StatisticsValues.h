#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/logging/Variant.h"
#include "model/DataSource.h"

class StatisticsValuesEnumerator;

// The statistics of one backup device: one cell per statistics field,
// addressed by field number. Starts with 14 undefined cells and grows on
// demand. One thread at a time.
class StatisticsValues {
public:
    static constexpr size_t InitialCellCount = 14;

    StatisticsValues();

    // Writable cell of a valid field; grows the container to reach it.
    // Throws Exception 105 "Field is out of bounds" for a field that is not valid.
    Variant& At(int32_t field);
    // The cell, or a shared undefined value past the end; never grows.
    const Variant& Get(int32_t field) const;
    void Set(int32_t field, const Variant& value);
    // Removes every cell, the first 14 included.
    void Clear();
    void Grow(size_t count);
    size_t Size() const { return m_cells.size(); }

    // Defined values of valid fields in [firstField, endField).
    std::unique_ptr<StatisticsValuesEnumerator> Enumerate(int32_t firstField,
                                                          int32_t endField) const;

    friend bool operator==(const StatisticsValues&, const StatisticsValues&) = default;

private:
    std::vector<Variant> m_cells;
};

class StatisticsValuesEnumerator {
public:
    StatisticsValuesEnumerator(const StatisticsValues& values, int32_t next, int32_t end);
    ~StatisticsValuesEnumerator() = default;

    // The next defined value of a valid field; false at the end.
    bool Next(int32_t& field, Variant& value);

private:
    const StatisticsValues* m_values;
    int32_t m_next;
    int32_t m_end;
};

// Throws Exception 105 "Field is out of bounds" unless the field is valid.
void CheckStatisticsField(int32_t field);

// The backup or restore fields of one data source, addressed by slot.
// A view: the container must outlive it.
// SpecificException<105> "Plugin field {<data source>,<slot>} is invalid".
[[noreturn]] void ThrowInvalidPluginField(int32_t dataSource, int32_t slot);

class PluginStatisticsValues {
public:
    PluginStatisticsValues(StatisticsValues* values, int32_t dataSource, bool restore)
        : m_values(values), m_dataSource(dataSource), m_restore(restore) {}

    // Throws SpecificException<105> "Plugin field {s,k} is invalid" for a data
    // source outside 1-20 or a slot outside 0-21, and "Field is out of bounds"
    // for the backup fields of data sources 16 and 17.
    Variant& At(int32_t slot);

private:
    StatisticsValues* m_values;
    int32_t m_dataSource;
    bool m_restore;
};

// Defaults for cells that a stored record left undefined.
struct CommonStatisticsDefault {
    int32_t Field;
    Variant Value;
};
struct PluginStatisticsDefault {
    int32_t Slot;
    Variant Value;
};
// In the column order of the statistics history.
std::span<const CommonStatisticsDefault> CommonStatisticsDefaults();
std::span<const PluginStatisticsDefault> PluginStatisticsDefaults();

void ApplyCommonStatisticsDefaults(StatisticsValues& values);
// Throws like PluginStatisticsValues::At before changing any cell.
void ApplyPluginStatisticsDefaults(StatisticsValues& values, int32_t dataSource, bool restore);

// Repairs and trims one account's values before they are stored again. The
// token only identifies the record in warnings, where it is masked.
void AccountStatisticsHelper(StatisticsValues& values, const std::string& token,
                             const std::string& installationId);

// A language number or name becomes the language's name ("3" -> "de_DE").
void NormalizeDashboardLanguage(Variant& cell);

struct ListValueLimit {
    size_t MaxLength;
    std::string_view Separators;
};
inline constexpr ListValueLimit EmailListLimit{4096, " ,;"};
inline constexpr ListValueLimit IpAddressListLimit{8320, ",;"};
inline constexpr ListValueLimit MacAddressListLimit{2304, ",;"};

// Cuts a list text that is longer than the limit just after the last
// separator within the limit.
void TruncateListValue(Variant& cell, const ListValueLimit& limit);

// Text form for logs and diagnostics: "StatisticsValues{AU=1, QW=***, ...}",
// secret fields masked.
std::ostream& operator<<(std::ostream& stream, const StatisticsValues& values);
std::string StatisticsValuesToText(const StatisticsValues& values);

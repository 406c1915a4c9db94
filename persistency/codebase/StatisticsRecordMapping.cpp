/*
 * Converts between records of the four statistics tables and StatisticsValues containers. Two row
 * tables give each field position its conversion and say whether the history tables have it.
 * ReadStatisticsCell and WriteStatisticsCell apply one conversion to one cell, and the public
 * readers and writers loop over the rows, skipping rows the history tables lack unless full is
 * set. The header and key readers cover the bookkeeping and index fields that the rows leave out.
 * Plugin sizes are stored as two-byte codes through EncodeStatisticsSize and DecodeStatisticsSize.
 */
#include "persistency/codebase/StatisticsRecordMapping.h"

#include <iterator>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/CompactNumbers.h"
#include "core/logging/SizeAndLanguageCodes.h"
#include "core/util/TextUtilities.h"
#include "model/StatisticsFields.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/StatisticsTables.h"

namespace {

// How a cell is stored: Mebibytes as an Int32 count of mebibytes, DataSources as a bit set,
// SizeCode as the two-byte code. InstallationMode reads and writes like Integer; it differs only
// in that an undefined cell is written as 0.
enum class StatConversion { Integer, Mebibytes, Text, TrimmedText, Memo, DataSources, SizeCode, InstallationMode };

// position is the zero-based field place in the layouts of StatisticsTables.cpp, field is the
// StatisticsValues key, and basic says whether the history layout has the field.
struct CommonStatRow {
    int position;
    int32_t field;
    StatConversion conversion;
    bool basic;
};

using SF = StatConversion;

// Positions 0 to 4 (Id, Token, Timestamp, PartnerId, Flags) and 33 (InstId) have no row, since the
// header and key readers handle them; rows with basic false start at 31, past the history layout's
// last field.
const CommonStatRow kCommonStatRows[] = {
    {5, StatisticsField::UsedStorage, SF::Mebibytes, true},
    {6, 31, SF::Mebibytes, true},
    {7, 26, SF::Integer, true},
    {8, 27, SF::Integer, true},
    {9, 28, SF::Integer, true},
    {10, 29, SF::Integer, true},
    {11, 30, SF::Integer, true},
    {12, 25, SF::DataSources, true},
    {13, 33, SF::Integer, true},
    {14, 15, SF::Memo, true},
    {15, 23, SF::Text, true},
    {16, 22, SF::Integer, true},
    {17, 24, SF::Integer, true},
    {18, 32, SF::Integer, true},
    {19, 16, SF::Memo, true},
    {20, 17, SF::Memo, true},
    {21, 18, SF::Memo, true},
    {22, 19, SF::Memo, true},
    {23, 20, SF::Memo, true},
    {24, 21, SF::Memo, true},
    {25, 35, SF::Integer, true},
    {26, 36, SF::Integer, true},
    {27, 37, SF::Integer, true},
    {28, 38, SF::Mebibytes, true},
    {29, 39, SF::Text, true},
    {30, 40, SF::Text, true},
    {31, 44, SF::Memo, false},
    {32, 45, SF::Memo, false},
    {34, 47, SF::InstallationMode, false},
    {35, 48, SF::Memo, false},
    {36, 50, SF::Text, false},
    {37, 49, SF::Integer, false},
    {38, 51, SF::Integer, false},
    {39, 52, SF::Integer, false},
    {40, 54, SF::Integer, false},
    {41, 55, SF::Integer, false},
    {42, 41, SF::Integer, false},
    {43, 42, SF::Integer, false},
    {44, 57, SF::TrimmedText, false},
    {45, 58, SF::TrimmedText, false},
    {46, 43, SF::Text, false},
};

// slot is not the StatisticsValues key itself; PluginFieldOf combines it with the record's data
// source and type.
struct PluginStatRow {
    int position;
    int32_t slot;
    StatConversion conversion;
    bool basic;
};

// Positions 5 to 19 exist in both plugin layouts and 20 to 23 only in the current one; 24 (InstId)
// and 25 (StatType) are read by the key reader.
const PluginStatRow kPluginStatRows[] = {
    {5, 0, SF::Integer, true},    {6, 1, SF::Integer, true},    {7, 2, SF::Integer, true},
    {8, 6, SF::Integer, true},    {9, 3, SF::SizeCode, true},   {10, 4, SF::SizeCode, true},
    {11, 5, SF::SizeCode, true},  {12, 13, SF::Integer, true},  {13, 7, SF::SizeCode, true},
    {14, 8, SF::Text, true},      {15, 9, SF::Integer, true},   {16, 10, SF::Integer, true},
    {17, 11, SF::SizeCode, true}, {18, 12, SF::Integer, true},  {19, 14, SF::Integer, true},
    {20, 15, SF::Integer, false}, {21, 16, SF::Integer, false}, {22, 17, SF::Integer, false},
    {23, 18, SF::Integer, false},
};

constexpr int64_t kMebibyte = 1048576;

Variant ReadStatisticsCell(const ICodeBaseTable& table, int position, StatConversion conversion) {
    switch (conversion) {
        case SF::Integer:
        case SF::InstallationMode:
            return Variant(static_cast<int64_t>(table.GetInt32(position)));
        case SF::Mebibytes:
            // A stored 3 reads as 3145728 bytes, so a size always comes back as a whole number of
            // mebibytes.
            return Variant(static_cast<int64_t>(table.GetInt32(position)) * kMebibyte);
        case SF::Text:
            return Variant(table.GetString(position));
        case SF::TrimmedText:
            return Variant(Trim(table.GetString(position), " \t\r\n"));
        case SF::Memo:
            return Variant(table.GetMemoValue(position));
        case SF::DataSources: {
            // Only bits 1 to 20 become letters, in source order. A stored 6 (bits 1 and 2) reads
            // as the short name of source 1 followed by that of source 2.
            const uint32_t bits = static_cast<uint32_t>(table.GetInt32(position)) & 0x1FFFFFu;
            std::string letters;
            for (int32_t source = 1; source <= 20; ++source) {
                if ((bits & (1u << source)) != 0) {
                    letters += DataSourceShortName(source);
                }
            }
            return Variant(letters);
        }
        case SF::SizeCode:
            // A cell that is not exactly two bytes reads as 0.
            return Variant(DecodeStatisticsSize(table.GetRawText(position)));
    }
    return Variant();
}

[[noreturn]] void FailStatisticsSize(const ICodeBaseTable& table, int position, const std::string& reason) {
    throw SpecificException<105>(
        (MessageStream() << reason << " (field " << table.GetFieldByPosition(position).Name << ")").GetText());
}

void WriteStatisticsCell(ICodeBaseTable& table, int position, StatConversion conversion, const Variant& cell) {
    switch (conversion) {
        case SF::Integer:
        case SF::InstallationMode:
            table.SetInt32(position, static_cast<int32_t>(cell.ToInt64()));
            return;
        case SF::Mebibytes: {
            const int64_t bytes = cell.ToInt64();
            if (bytes < 0) {
                FailStatisticsSize(table, position, "Size should be non-negative");
            }
            table.SetInt32(position, SizeToMebibytesRoundedUp(bytes));
            return;
        }
        case SF::Text:
        case SF::TrimmedText:
            table.SetString(position, cell.ToString());
            return;
        case SF::Memo:
            table.SetMemoValue(position, cell.ToString());
            return;
        case SF::DataSources: {
            uint32_t bits = 0;
            for (const char letter : cell.ToString()) {
                const int32_t source = DataSourceFromShortName(std::string(1, letter));
                // A letter that names no source from 1 to 20 sets bit 0. The reader never turns
                // bit 0 back into a letter, so such a letter is gone on the next read.
                bits |= (source >= 1 && source <= 20) ? (1u << source) : 1u;
            }
            table.SetInt32(position, static_cast<int32_t>(bits));
            return;
        }
        case SF::SizeCode: {
            // EncodeStatisticsSize throws SpecificException<105> naming this field for a negative
            // or too large size, before the field is touched.
            const std::string code =
                EncodeStatisticsSize(cell.ToInt64(), table.GetFieldByPosition(position).Name);
            table.SetBytes(position, code.data(), code.size());
            return;
        }
    }
}

// Only statisticsType 2 selects the other block; 1, 0 or any other value gives the same field.
int32_t PluginFieldOf(int32_t dataSource, int32_t slot, int32_t statisticsType) {
    return PluginStatisticsFieldIndex(dataSource, slot, statisticsType == 2);
}

}  // namespace

std::string EncodeStatisticsSize(int64_t size, const std::string& fieldName) {
    if (size < 0) {
        throw SpecificException<105>("Size should be non-negative (field " + fieldName + ")");
    }
    // Three digits and a power of ten up to 15 stop below 10^18 (sizes
    // from here round up to it).
    if (size >= 1000000000000000000LL - 500000000000000LL) {
        throw SpecificException<105>("Size " + std::to_string(size) + " is too large for the field " + fieldName);
    }
    const uint16_t code = EncodeSizeDecimal16(size);
    // The code is stored low byte first: 0x1234 becomes the bytes 0x34 then 0x12, and
    // DecodeStatisticsSize joins them in the same order.
    std::string raw(2, '\0');
    raw[0] = static_cast<char>(code & 0xFF);
    raw[1] = static_cast<char>(code >> 8);
    return raw;
}

int64_t DecodeStatisticsSize(const std::string& raw) {
    if (raw.size() != 2) {
        return 0;
    }
    const uint16_t code = static_cast<uint16_t>(static_cast<uint8_t>(raw[0]) | static_cast<uint8_t>(raw[1]) << 8);
    return DecodeCompactSize(code);
}

void ReadCommonStatisticsHeader(const ICodeBaseTable& table, std::string& token, StatisticsBookkeeping& header) {
    token = table.GetString(CommonStatisticsField::Token);
    header.Timestamp = UnixTime::FromSeconds(table.GetInt32(CommonStatisticsField::Timestamp));
    header.PartnerId = table.GetInt32(CommonStatisticsField::PartnerId);
    // Only the low three bits of the stored flags are kept.
    header.Flags = static_cast<uint32_t>(table.GetInt32(CommonStatisticsField::Flags)) & 7u;
}

void ReadCommonStatisticsKey(const ICodeBaseTable& table, std::string& token, std::string& installationId,
                             StatisticsBookkeeping& header) {
    installationId = table.GetString(CommonStatisticsField::InstId);
    ReadCommonStatisticsHeader(table, token, header);
}

void ReadCommonStatisticsValues(const ICodeBaseTable& table, StatisticsValues& values, bool full) {
    // The timestamp is always set as plain seconds, apart from the rows, so history and current
    // reads both include it.
    values.Set(StatisticsField::TimeStamp,
               Variant(static_cast<int64_t>(table.GetInt32(CommonStatisticsField::Timestamp))));
    for (const CommonStatRow& row : kCommonStatRows) {
        if (row.basic || full) {
            values.Set(row.field, ReadStatisticsCell(table, row.position, row.conversion));
        }
    }
}

void WriteCommonStatisticsValues(ICodeBaseTable& table, const StatisticsBookkeeping& header,
                                 const StatisticsValues& values, bool full) {
    SetInt32Time(table, CommonStatisticsField::Timestamp, header.Timestamp.Seconds());
    table.SetInt32(CommonStatisticsField::PartnerId, header.PartnerId);
    table.SetInt32(CommonStatisticsField::Flags, static_cast<int32_t>(header.Flags));
    for (const CommonStatRow& row : kCommonStatRows) {
        if (!row.basic && !full) {
            continue;
        }
        const Variant& cell = values.Get(row.field);
        if (cell.IsDefined()) {
            WriteStatisticsCell(table, row.position, row.conversion, cell);
        } else if (row.conversion == SF::InstallationMode) {
            table.SetInt32(row.position, 0);
        }
    }
}

void ReadPluginStatisticsHeader(const ICodeBaseTable& table, std::string& token, int32_t& dataSource,
                                StatisticsBookkeeping& header) {
    token = table.GetString(PluginStatisticsField::Token);
    dataSource = table.GetInt32(PluginStatisticsField::Plugin);
    header.Timestamp = UnixTime::FromSeconds(table.GetInt32(PluginStatisticsField::Timestamp));
    header.PartnerId = table.GetInt32(PluginStatisticsField::PartnerId);
}

void ReadPluginStatisticsKey(const ICodeBaseTable& table, std::string& token, std::string& installationId,
                             int32_t& statisticsType, int32_t& dataSource, StatisticsBookkeeping& header) {
    installationId = table.GetString(PluginStatisticsField::InstId);
    statisticsType = table.GetInt32(PluginStatisticsField::StatType);
    ReadPluginStatisticsHeader(table, token, dataSource, header);
}

void ReadPluginStatisticsValues(const ICodeBaseTable& table, StatisticsValues& values, bool full,
                                int32_t statisticsType) {
    // The data source comes from the record itself, so the keys always belong to the block of the
    // record being read.
    const int32_t dataSource = table.GetInt32(PluginStatisticsField::Plugin);
    for (const PluginStatRow& row : kPluginStatRows) {
        if (row.basic || full) {
            values.Set(PluginFieldOf(dataSource, row.slot, statisticsType),
                       ReadStatisticsCell(table, row.position, row.conversion));
        }
    }
}

void WritePluginStatisticsValues(ICodeBaseTable& table, int32_t dataSource, int32_t statisticsType,
                                 const StatisticsBookkeeping& header, const StatisticsValues& values, bool zeroFill,
                                 bool full) {
    // Only timestamp, partner id and row cells are written; the token, data source, installation
    // id and type fields keep whatever the record holds.
    SetInt32Time(table, PluginStatisticsField::Timestamp, header.Timestamp.Seconds());
    table.SetInt32(PluginStatisticsField::PartnerId, header.PartnerId);
    for (const PluginStatRow& row : kPluginStatRows) {
        if (!row.basic && !full) {
            continue;
        }
        const Variant& cell = values.Get(PluginFieldOf(dataSource, row.slot, statisticsType));
        if (cell.IsDefined()) {
            WriteStatisticsCell(table, row.position, row.conversion, cell);
        } else if (zeroFill && row.conversion == SF::SizeCode) {
            // zeroFill affects sizes only: two zero bytes store size 0, where skipping the cell
            // would keep the record's old bytes.
            table.SetBytes(row.position, "\0\0", 2);
        }
    }
}

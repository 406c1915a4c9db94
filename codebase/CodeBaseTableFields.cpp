/*
 * Reads and writes the fields of the current record through the engine table, passing most engine
 * calls through Guarded. Integer, double and time accessors pick their path by field type: a field
 * that HoldsRawInteger accepts is read and written as 8 little-endian bytes, and other fields use
 * the engine's integer or double conversion. Character fields hold a counted string, a two-byte
 * big-endian length followed by the text. Memo writes handle engine errors themselves, reporting a
 * failed write on a nearly full disk as OutOfDiskSpaceException.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "codebase/CodeBaseTable.h"
#include "codebase/engine/ByteOrder.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

// 9.2e18 lies just under the int64 limit of about 9.22e18. The negated test also sends NaN to 0,
// since any comparison with NaN is false. Examples: 1e19 gives 0, and -3.7 truncates toward zero
// to -3.
int64_t Truncated(double value) {
    // Out of range and NaN have no integer; they read as 0.
    if (!(std::fabs(value) < 9.2e18)) {
        return 0;
    }
    return static_cast<int64_t>(value);
}

}  // namespace

void CodeBaseTable::FailFieldUpdate(int position) const {
    // The message names the field, the FieldValue code and the data file path, and the same code
    // goes into the exception.
    throw CodeBaseException("Failed to update field " + FieldAt(position).name + " (" +
                                std::to_string(static_cast<int32_t>(xbase::ErrorCode::FieldValue)) + ") " + m_files.data,
                            static_cast<int32_t>(xbase::ErrorCode::FieldValue));
}

int32_t CodeBaseTable::GetInt32(int position) const {
    xbase::Table& table = Engine();
    return Guarded([&] {
        const int64_t value = table.GetInteger(position);
        // The engine gives an int64, and a value outside int32 fails instead of wrapping. For
        // example, a stored 3000000000 is an error, not a negative number.
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            xbase::Fail(xbase::ErrorCode::FieldValue, "field " + FieldAt(position).name + " of record " +
                                                          std::to_string(table.RecNo()) + " in " + m_files.data +
                                                          " holds " + std::to_string(value) +
                                                          ", outside the 32-bit integer range");
        }
        return static_cast<int32_t>(value);
    });
}

void CodeBaseTable::SetInt32(int position, int32_t value) {
    xbase::Table& table = Engine();
    Guarded([&] { table.SetInteger(position, value); });
}

int64_t CodeBaseTable::GetInt64(int position) const {
    xbase::Table& table = Engine();
    const xbase::Field& field = FieldAt(position);
    // Raw integer fields are decoded straight from the field bytes, outside Guarded and without
    // the engine's number parsing.
    if (HoldsRawInteger(field)) {
        return static_cast<int64_t>(xbase::LoadLe64(reinterpret_cast<const uint8_t*>(table.GetRaw(position).data())));
    }
    return Guarded([&] { return table.GetInteger(position); });
}

void CodeBaseTable::SetInt64(int position, int64_t value) {
    xbase::Table& table = Engine();
    const xbase::Field& field = FieldAt(position);
    Guarded([&] {
        // Unlike GetInt64, the raw-integer test and the write both run inside Guarded.
        if (HoldsRawInteger(field)) {
            uint8_t bytes[8];
            xbase::StoreLe64(bytes, static_cast<uint64_t>(value));
            table.SetRaw(position, std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
        } else {
            table.SetInteger(position, value);
        }
    });
}

double CodeBaseTable::GetDouble(int position) const {
    xbase::Table& table = Engine();
    // Raw integer fields go through GetInt64 first, so their 8 bytes are read as an integer rather
    // than parsed as text.
    if (HoldsRawInteger(FieldAt(position))) {
        return static_cast<double>(GetInt64(position));
    }
    return Guarded([&] { return table.GetDouble(position); });
}

void CodeBaseTable::SetDouble(int position, double value) {
    xbase::Table& table = Engine();
    Guarded([&] { table.SetDouble(position, value); });
}

int64_t CodeBaseTable::GetDoubleAsInt64(int position) const {
    const xbase::Field& field = FieldAt(position);
    // Only 'B' fields take the double path and Truncated. Every other type keeps the exact
    // GetInt64 result.
    if (field.type == 'B') {
        return Truncated(GetDouble(position));
    }
    // Integers (an Int64 field included) are exact already.
    return GetInt64(position);
}

UnixTime CodeBaseTable::GetUnixTime(int position) const {
    return UnixTime::FromSeconds(GetDoubleAsInt64(position));
}

void CodeBaseTable::SetUnixTime(int position, UnixTime time) {
    const int64_t seconds = time.Seconds();
    // An 'I' field keeps only the low 32 bits of the second count. For example, 4294967301 seconds
    // is stored as 5.
    if (FieldAt(position).type == 'I') {
        SetInt32(position, static_cast<int32_t>(static_cast<uint32_t>(seconds)));
    } else {
        SetInt64(position, seconds);
    }
}

std::string CodeBaseTable::GetString(int position) const {
    xbase::Table& table = Engine();
    const std::string_view raw = Guarded([&] { return table.GetRaw(position); });
    // Fewer than two bytes cannot hold the length prefix, so the text is empty.
    if (raw.size() <= 1) {
        return {};
    }
    // The length is big-endian: bytes 0x01 0x02 give 258. It is clamped to the bytes that follow,
    // so a width-10 field claiming 500 yields its 8 stored bytes.
    const size_t stored = (static_cast<size_t>(static_cast<uint8_t>(raw[0])) << 8) | static_cast<uint8_t>(raw[1]);
    return std::string(raw.substr(2, std::min(stored, raw.size() - 2)));
}

void CodeBaseTable::SetString(int position, std::string_view text) {
    xbase::Table& table = Engine();
    const xbase::Field& field = FieldAt(position);
    // Two bytes of the field go to the length, so a width-10 field takes at most 8 characters. A
    // width below 2 rejects every text, the empty one included.
    if (field.width < 2 || text.size() > static_cast<size_t>(field.width) - 2) {
        FailFieldUpdate(position);
    }
    std::string counted;
    counted.reserve(text.size() + 2);
    // The text is at most width-2 bytes long and a 'C' width fits 16 bits, so these two bytes hold
    // the whole length.
    counted.push_back(static_cast<char>(text.size() >> 8));
    counted.push_back(static_cast<char>(text.size() & 0xFF));
    counted.append(text);
    Guarded([&] { table.SetRaw(position, counted); });
}

std::string CodeBaseTable::GetRawText(int position) const {
    xbase::Table& table = Engine();
    return std::string(Guarded([&] { return table.GetRaw(position); }));
}

void CodeBaseTable::SetBytes(int position, const void* bytes, size_t length) {
    xbase::Table& table = Engine();
    // Only a longer value is rejected; a shorter one is passed to SetRaw as it is.
    if (length > FieldAt(position).width) {
        FailFieldUpdate(position);
    }
    Guarded([&] { table.SetRaw(position, std::string_view(static_cast<const char*>(bytes), length)); });
}

std::string CodeBaseTable::GetMemoValue(int position) const {
    xbase::Table& table = Engine();
    return Guarded([&] { return table.GetMemo(position); });
}

void CodeBaseTable::SetMemoValue(int position, std::string_view text) {
    xbase::Table& table = Engine();
    try {
        table.SetMemo(position, text);
    } catch (const xbase::EngineError& error) {
        // Only write-failure codes lead to the disk check. The context's probe is used when one is
        // set, otherwise FreeSpaceOnDisk. Every other failure is logged and rethrown with the
        // engine's code.
        if (IsWriteFailureCode(error.Code())) {
            const FreeSpaceProbe& probe = m_context->GetFreeSpaceProbe();
            if ((probe ? probe(m_files.data) : FreeSpaceOnDisk(m_files.data)) < kLowDiskSpaceBytes) {
                throw OutOfDiskSpaceException(m_files.data);
            }
        }
        LogRecordStart(LogLevel::Error) << "Setting memo field " << FieldAt(position).name << " of table "
                                        << m_files.data << " failed: " << error.what();
        throw CodeBaseException("Failed to set memo value.", error.Code());
    }
}

void CodeBaseTable::CopyField(const ICodeBaseTable& source, std::string_view name) {
    const std::string bytes = source.GetRawText(name);
    // The source's raw bytes are copied unchanged, so both tables need the same width and encoding
    // for the field. The assertion reports a width mismatch.
    const int position = GetFieldPosition(name);
    const size_t width = FieldAt(position).width;
    QUINDLE_ASSERT(bytes.size() == width);
    SetBytes(position, bytes.data(), bytes.size());
}

void CodeBaseTable::CopyMemoField(const ICodeBaseTable& source, std::string_view name) {
    // The whole memo text is read from the source and written through SetMemoValue, with its
    // disk-space handling.
    SetMemoValue(name, source.GetMemoValue(name));
}

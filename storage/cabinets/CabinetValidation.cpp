#include "storage/cabinets/CabinetValidation.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/base/Exception.h"
#include "core/logging/Crc.h"
#include "core/logging/LogRecord.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryStreamFactories.h"

namespace {

constexpr uint64_t kCabinetHeaderSize = 1024;
constexpr uint64_t kCabinetBlockHeaderSize = 85;
constexpr uint16_t kCabinetBlockSignature = 0x1A50;
constexpr size_t kCabinetBlockCrcOffset = 43;
constexpr size_t kCabinetBlockSizeOffset = 81;

// Always false, so that a caller can end with `return ReportCabinetProblem(...)`.
bool ReportCabinetProblem(const std::string& text, int32_t mode) {
    if (mode == CabinetReportMode::Throw) throw Exception(text, 101);
    if (mode == CabinetReportMode::Log) LogRecordStart(LogLevel::Warning) << "[Cabinet validation helper] " << text;
    return false;
}

uint32_t ReadCabinetLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Lines split at every CR and LF; the bytes after the last separator form a line too.
std::vector<std::string_view> CabinetHeaderLines(const uint8_t* header) {
    std::vector<std::string_view> lines;
    const char* text = reinterpret_cast<const char*>(header);
    size_t start = 0;
    for (size_t i = 0; i <= kCabinetHeaderSize; ++i) {
        if (i == kCabinetHeaderSize || text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return lines;
}

bool HasOwnerLine(const std::vector<std::string_view>& lines, const std::string& account) {
    for (std::string_view line : lines) {
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (line.substr(0, equals) == "UserName" && line.substr(equals + 1) == account) return true;
    }
    return false;
}

}  // namespace

bool ValidateCabinetBytes(const std::string& account, const uint8_t* data, uint64_t size, const std::string& name,
                          int32_t reportMode) {
    if (size < kCabinetHeaderSize) return ReportCabinetProblem("Failed to read cabinet header", reportMode);
    const auto lines = CabinetHeaderLines(data);
    bool hasMagic = false;
    for (std::string_view line : lines) hasMagic = hasMagic || line == "QCAB";
    if (!hasMagic) return ReportCabinetProblem("Cabinet signature is invalid", reportMode);
    if (!account.empty() && !HasOwnerLine(lines, account)) {
        return ReportCabinetProblem("Cabinet " + name + " does not belong to account " + account, reportMode);
    }
    uint64_t position = kCabinetHeaderSize;
    int64_t remaining = int64_t(size) - int64_t(kCabinetHeaderSize);
    while (remaining > 0) {
        if (size - position < kCabinetBlockHeaderSize) {
            return ReportCabinetProblem("Failed to read block header", reportMode);
        }
        const uint8_t* block = data + position;
        position += kCabinetBlockHeaderSize;
        remaining -= int64_t(kCabinetBlockHeaderSize);
        if ((uint16_t(block[0]) | uint16_t(block[1]) << 8) != kCabinetBlockSignature) {
            return ReportCabinetProblem("Invalid block signature", reportMode);
        }
        const uint32_t storedCrc = ReadCabinetLe32(block + kCabinetBlockCrcOffset);
        const uint32_t dataSize = ReadCabinetLe32(block + kCabinetBlockSizeOffset);
        // A last block reaching past the end is judged by the bytes present.
        const uint64_t present = std::min<uint64_t>(dataSize, size - position);
        Crc32 crc;
        crc.process_bytes(data + position, present);
        position += present;
        if (crc.checksum() != storedCrc) {
            return ReportCabinetProblem("Invalid block CRC: " + std::to_string(int32_t(crc.checksum())) +
                                            " != " + std::to_string(int32_t(storedCrc)),
                                        reportMode);
        }
        remaining -= int64_t(dataSize);
    }
    return true;
}

bool ValidateCabinetStream(const std::string& account, const DataStreamPtr& stream, const std::string& name,
                           int32_t reportMode) {
    const int64_t size = int64_t(stream->GetOccupiedSize());
    const auto bytes = DownloadStreamToMemory(stream, size, name, DefaultAttemptsLimit);
    return ValidateCabinetBytes(account, bytes->data(), bytes->size(), name, reportMode);
}

bool ValidateCabinetFile(const std::string& account, const std::string& path, int32_t reportMode) {
    LogRecordStart(LogLevel::Log) << "[Cabinet validation helper] Start checking of " << path;
    const SharedPath full(path);
    const SharedPath folder = full.Parent();
    CrashProofLocalFileSystem catalog(folder.Empty() ? SharedPath(".") : folder, 0, 0);
    const std::string leaf = full.Leaf();
    const DataStreamPtr reader = catalog.CreateFileReader(SharedPath(leaf));
    const bool sound = ValidateCabinetStream(account, reader, leaf, reportMode);
    CloseStreamQuietly(reader, 0);
    return sound;
}

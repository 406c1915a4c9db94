/*
 * Checks a cabinet's bytes in a single pass as they arrive, whether from memory, a stream, a local
 * file or a listed copy. CabinetWalk holds the shared state: it collects the 1024-byte text
 * header, then alternates between collecting an 85-byte block header and running that block's data
 * through a CRC-32, and it stops at the first problem. Each entry point feeds the walk and then
 * asks Finish for the verdict, which ReportCabinetWalk turns into true, false, a log line or an
 * exception. The stream and copy paths keep a saved copy of the walk so that a retried pass can
 * rewind it.
 */
#include "storage/cabinets/CabinetValidation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "core/logging/Crc.h"
#include "core/logging/LogRecord.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"

namespace {

constexpr uint64_t kCabinetHeaderSize = 1024;
constexpr uint64_t kCabinetBlockHeaderSize = 85;
constexpr uint16_t kCabinetBlockSignature = 0x1A50;
constexpr size_t kCabinetBlockCrcOffset = 43;
// The size field is the last four bytes of the block header: 81 + 4 = 85, which is
// kCabinetBlockHeaderSize.
constexpr size_t kCabinetBlockSizeOffset = 81;

// Always false, so that a caller can end with `return ReportCabinetProblem(...)`.
bool ReportCabinetProblem(const std::string& text, int32_t mode) {
    // Throw mode raises code 101, so only Log and Silent reach the false return; any other mode
    // value also returns false without logging.
    if (mode == CabinetReportMode::Throw) throw Exception(text, 101);
    if (mode == CabinetReportMode::Log) LogRecordStart(LogLevel::Warning) << "[Cabinet validation helper] " << text;
    return false;
}

// Little-endian, so bytes 01 02 03 04 give 0x04030201.
uint32_t ReadCabinetLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Lines split at every CR and LF; the bytes after the last separator form a line too.
std::vector<std::string_view> CabinetHeaderLines(const uint8_t* header) {
    std::vector<std::string_view> lines;
    const char* text = reinterpret_cast<const char*>(header);
    size_t start = 0;
    // The loop runs up to i == 1024 inclusive so that the tail is emitted. A CR LF pair yields an
    // empty line between the two, and NUL padding after the last separator stays part of the final
    // line.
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
        // The key is everything before the first '=', so "UserName=a=b" matches account "a=b".
        // Spaces are not trimmed, so "UserName = bob" does not match "bob".
        if (equals == std::string_view::npos) continue;
        if (line.substr(0, equals) == "UserName" && line.substr(equals + 1) == account) return true;
    }
    return false;
}

}  // namespace

// The walk over a cabinet's bytes as they arrive: the text header and one
// block header are held, block data only passes through the CRC. The
// first problem ends the walk.
class CabinetWalk {
public:
    CabinetWalk(std::string account, std::string name) : m_account(std::move(account)), m_name(std::move(name)) {}

    // Takes the next piece; false once the verdict is in and no more bytes are needed.
    bool Feed(const uint8_t* data, uint64_t size) {
        // One piece may span several phases: a 1200-byte piece fills the 1024-byte header, then
        // the 85-byte first block header, then gives 91 bytes to that block's data.
        while (size > 0 && m_problem.empty()) {
            uint64_t used = 0;
            switch (m_phase) {
                case Phase::Header:
                    used = Collect(m_header, kCabinetHeaderSize, data, size);
                    if (m_held == kCabinetHeaderSize) CheckHeader();
                    break;
                case Phase::BlockHeader:
                    used = Collect(m_blockHeader, kCabinetBlockHeaderSize, data, size);
                    if (m_held == kCabinetBlockHeaderSize) StartBlock();
                    break;
                case Phase::BlockData:
                    // Block data is never buffered; only what the block still owes is taken, and
                    // the rest of the piece goes to the next block header.
                    used = std::min<uint64_t>(size, m_dataLeft);
                    m_crc.process_bytes(data, used);
                    m_dataLeft -= used;
                    if (m_dataLeft == 0) EndBlock();
                    break;
            }
            data += used;
            size -= used;
        }
        // This is false only when a problem was found; a sound walk keeps taking bytes until the
        // data ends.
        return m_problem.empty();
    }

    // The verdict at the end of the data: the problem, empty for a sound cabinet.
    const std::string& Finish() {
        if (!m_problem.empty()) return m_problem;
        // Fewer than 1024 bytes in all, including none, means the header is missing.
        if (m_phase == Phase::Header) {
            m_problem = "Failed to read cabinet header";
        } else if (m_phase == Phase::BlockHeader && m_held > 0) {
            m_problem = "Failed to read block header";
        } else if (m_phase == Phase::BlockData) {
            // A last block reaching past the end is judged by the bytes present.
            EndBlock();
        }
        return m_problem;
    }

private:
    enum class Phase { Header, BlockHeader, BlockData };

    // Copies at most what the fixed buffer still lacks, as counted by m_held, and returns how much
    // of the piece it took.
    uint64_t Collect(uint8_t* target, uint64_t wanted, const uint8_t* data, uint64_t size) {
        const uint64_t used = std::min<uint64_t>(size, wanted - m_held);
        std::memcpy(target + m_held, data, used);
        m_held += used;
        return used;
    }

    void CheckHeader() {
        const auto lines = CabinetHeaderLines(m_header);
        bool hasMagic = false;
        // The signature line may be anywhere in the header but must match as a whole line.
        for (std::string_view line : lines) hasMagic = hasMagic || line == "QCAB";
        if (!hasMagic) {
            m_problem = "Cabinet signature is invalid";
        } else if (!m_account.empty() && !HasOwnerLine(lines, m_account)) {
            m_problem = "Cabinet " + m_name + " does not belong to account " + m_account;
        }
        // The phase advances even after a problem, because Feed and Finish both check m_problem
        // first.
        m_phase = Phase::BlockHeader;
        m_held = 0;
    }

    void StartBlock() {
        m_held = 0;
        // The block signature is the first two bytes of the block header, read little-endian.
        if ((uint16_t(m_blockHeader[0]) | uint16_t(m_blockHeader[1]) << 8) != kCabinetBlockSignature) {
            m_problem = "Invalid block signature";
            return;
        }
        m_storedCrc = ReadCabinetLe32(m_blockHeader + kCabinetBlockCrcOffset);
        // The size is an unsigned 32-bit value, so one block carries at most 2^32 - 1 data bytes.
        m_dataLeft = ReadCabinetLe32(m_blockHeader + kCabinetBlockSizeOffset);
        // Each block's CRC starts afresh.
        m_crc = Crc32();
        m_phase = Phase::BlockData;
        // A block with no data is judged at once against the CRC of nothing.
        if (m_dataLeft == 0) EndBlock();
    }

    void EndBlock() {
        // The phase is reset before the comparison, so after a sound block the next bytes are read
        // as a block header.
        m_phase = Phase::BlockHeader;
        if (m_crc.checksum() == m_storedCrc) return;
        // Both sums print as signed 32-bit numbers, so 0xFFFFFFFF shows as -1.
        m_problem = "Invalid block CRC: " + std::to_string(int32_t(m_crc.checksum())) + " != " +
                    std::to_string(int32_t(m_storedCrc));
    }

    std::string m_account;
    std::string m_name;
    Phase m_phase = Phase::Header;
    uint8_t m_header[kCabinetHeaderSize] = {};
    uint8_t m_blockHeader[kCabinetBlockHeaderSize] = {};
    // Bytes gathered so far into whichever fixed header is being filled; it is reset to 0 at each
    // phase change.
    uint64_t m_held = 0;
    uint64_t m_dataLeft = 0;
    uint32_t m_storedCrc = 0;
    Crc32 m_crc;
    std::string m_problem;
};

namespace {

// The target of a cabinet read: each piece goes through the walk and is
// dropped. A retried pass starts the walk again from where the pass began.
class CabinetWalkStream : public IDataStream {
public:
    // Thrown through the reader to end the read once the verdict is in.
    struct VerdictReached {};

    // m_walk is built from m_name, which works only because m_name is declared first; m_saved
    // starts as a copy of the fresh walk.
    CabinetWalkStream(const std::string& account, std::string name)
        : m_name(std::move(name)), m_walk(account, m_name), m_saved(m_walk) {}

    CabinetWalk& Walk() { return m_walk; }

    void Abort() override {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        int64_t moved = 0;
        // Without a count, the transfer runs until the callback supplies nothing.
        const int64_t wanted = count.GetValue(std::numeric_limits<int64_t>::max());
        while (moved < wanted) {
            const uint64_t piece = std::min<uint64_t>(sizeof m_buffer, uint64_t(wanted - moved));
            const uint64_t got = callback.OnNewDataRequested(m_buffer, piece);
            if (got == 0) break;
            moved += int64_t(got);
            // Throwing ends the whole push at the first problem, so the rest of a damaged cabinet
            // is never read.
            if (!m_walk.Feed(m_buffer, got)) throw VerdictReached{};
        }
        return moved;
    }
    // Each pass snapshots the walk; the rollback restores it so that a retried pass does not feed
    // the same bytes twice.
    void StartTransfer() override { m_saved = m_walk; }
    void EndTransfer() override {}
    void RollbackTransfer() override { m_walk = m_saved; }
    bool Skip(int64_t) override { return false; }
    void Close() override {}
    void Stop() override {}
    DataStreamState GetState() override { return DataStreamState::Ready; }
    std::string GetName() override { return m_name; }
    uint64_t GetOccupiedSize() override { return 0; }

private:
    std::string m_name;
    CabinetWalk m_walk;
    CabinetWalk m_saved;
    uint8_t m_buffer[65536];
};

bool ReportCabinetWalk(CabinetWalk& walk, int32_t reportMode) {
    const std::string& problem = walk.Finish();
    // A problem yields ReportCabinetProblem's false or its exception; a sound cabinet returns true
    // without any report.
    return problem.empty() || ReportCabinetProblem(problem, reportMode);
}

}  // namespace

bool ValidateCabinetBytes(const std::string& account, const uint8_t* data, uint64_t size, const std::string& name,
                          int32_t reportMode) {
    CabinetWalk walk(account, name);
    // Feed's result is not needed here, because Finish returns any problem Feed recorded.
    walk.Feed(data, size);
    return ReportCabinetWalk(walk, reportMode);
}

bool ValidateCabinetStream(const std::string& account, const DataStreamPtr& stream, const std::string& name,
                           int32_t reportMode) {
    // Read in pieces, never held whole: a cabinet may be larger than memory.
    const int64_t size = int64_t(stream->GetOccupiedSize());
    const auto target = std::make_shared<CabinetWalkStream>(account, name);
    try {
        // Only VerdictReached is caught, so an error the push lets through reaches the caller in
        // every report mode.
        PushTransferWithRetries(stream, target, OptionalByteCount(size), DefaultAttemptsLimit);
    } catch (const CabinetWalkStream::VerdictReached&) {
    }
    // After an early stop the walk already holds its problem, and Finish returns it unchanged.
    return ReportCabinetWalk(target->Walk(), reportMode);
}

// m_saved starts as a copy of the fresh walk, so a rollback before any MarkPass returns to the
// very beginning.
CabinetCopyCheck::CabinetCopyCheck(const std::string& account, const std::string& name)
    : m_walk(std::make_unique<CabinetWalk>(account, name)), m_saved(std::make_unique<CabinetWalk>(*m_walk)) {}

// Defined here, where CabinetWalk is complete, because the header only forward-declares it and
// unique_ptr needs the full type to destroy it.
CabinetCopyCheck::~CabinetCopyCheck() = default;

// Once a problem is recorded, Feed ignores further pieces.
void CabinetCopyCheck::Take(const uint8_t* data, uint64_t size) { m_walk->Feed(data, size); }

void CabinetCopyCheck::MarkPass() { *m_saved = *m_walk; }

void CabinetCopyCheck::RollbackPass() { *m_walk = *m_saved; }

// Call this after the copy's last byte; a walk still inside a block is judged by the bytes it has
// seen.
bool CabinetCopyCheck::Verdict(int32_t reportMode) { return ReportCabinetWalk(*m_walk, reportMode); }

bool ValidateCabinetFile(const std::string& account, const std::string& path, int32_t reportMode) {
    LogRecordStart(LogLevel::Log) << "[Cabinet validation helper] Start checking of " << path;
    const SharedPath full(path);
    // A bare file name has an empty parent, so the catalog opens over ".".
    const SharedPath folder = full.Parent();
    CrashProofLocalFileSystem catalog(folder.Empty() ? SharedPath(".") : folder, 0, 0);
    const std::string leaf = full.Leaf();
    const DataStreamPtr reader = catalog.CreateFileReader(SharedPath(leaf));
    // The leaf names the cabinet in any problem text.
    const bool sound = ValidateCabinetStream(account, reader, leaf, reportMode);
    CloseStreamQuietly(reader, 0);
    return sound;
}

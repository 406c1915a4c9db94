#include "commands/database/downgrade/TableChangeEngine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <tuple>
#include <vector>

#include "base/Exception.h"
#include "base/PathJoin.h"
#include "codebase/DbfHeader.h"
#include "core/config/NotImplementedException.h"
#include "core/util/FileSystemHelper.h"

// One table's records copied into a new data file with the changed layout.

namespace cloud {

namespace {

constexpr int32_t kTableRewriteTypeInt = 1;
constexpr int32_t kTableRewriteTypeNumeric = 3;
constexpr int32_t kTableRewriteTypeChar = 4;
constexpr size_t kTableRewriteBufferSize = 1 << 20;
constexpr uint8_t kTableRewriteEndOfFile = 0x1A;

void TableRewriteLine(const std::string& line) { std::cout << line << std::endl; }

bool LocationLess(const DbfFieldLocation& a, const DbfFieldLocation& b) {
    return std::tie(a.offset, a.width) < std::tie(b.offset, b.width);
}

// The empty value of an added field in the layer's encoding of its type.
std::vector<uint8_t> DefaultFieldBytes(const DbfFieldLocation& field) {
    std::vector<uint8_t> bytes(field.width, 0);
    switch (field.type) {
        case kTableRewriteTypeInt:
            break;
        case kTableRewriteTypeNumeric:
            if (!bytes.empty()) {
                bytes[0] = '0';
            }
            break;
        case kTableRewriteTypeChar:
            // Length prefix 0, then blank padding.
            for (size_t i = 2; i < bytes.size(); ++i) {
                bytes[i] = ' ';
            }
            break;
        default:
            throw NotImplementedException("Field type \"" + std::to_string(field.type) +
                                          "\" support is not implemented yet.");
    }
    return bytes;
}

// A shrunk 'C' field must not claim more text than it now holds: the
// length prefix is lowered to the new capacity, on a UTF-8 character
// boundary, and the tail of a cut character is blanked.
void FitShrunkTextPrefix(const uint8_t* input, uint8_t* output,
                         const DbfFieldLocation& field, uint32_t newWidth) {
    if (field.type != kTableRewriteTypeChar || newWidth < 2) {
        return;
    }
    const size_t off = field.offset;
    const uint32_t stored = (uint32_t(input[off]) << 8) | input[off + 1];
    const uint32_t capacity = newWidth - 2;
    if (stored <= capacity) {
        return;
    }
    uint32_t length = capacity;
    // The byte after the cut continues a character: drop that character.
    while (length > 0 && (input[off + 2 + length] & 0xC0) == 0x80) {
        --length;
    }
    output[off] = uint8_t(length >> 8);
    output[off + 1] = uint8_t(length & 0xFF);
    for (uint32_t i = length; i < capacity; ++i) {
        output[off + 2 + i] = ' ';
    }
}

struct CutRange {
    int64_t offset = 0;
    int64_t length = 0;
};

void CheckCutRange(const CutRange& cut, int64_t recordLength) {
    if (cut.offset < 0 || cut.offset >= recordLength) {
        ThrowException101(MessageStream() << "Invalid removed offset #" << cut.offset);
    }
    if (cut.length < 0 || cut.length >= recordLength) {
        ThrowException101(MessageStream() << "Invalid removed size #" << cut.length);
    }
    if (cut.offset + cut.length > recordLength) {
        ThrowException101(MessageStream() << "Invalid removed part #" << cut.offset + cut.length);
    }
}

// The fields a change set removes, adds and shrinks, as they lie in the
// old records (removed, shrunk) and in the new ones (added).
struct FieldMoves {
    std::vector<DbfFieldLocation> removed;
    std::vector<DbfFieldLocation> added;
    bool hasShrink = false;
    CutRange shrinkCut;
    DbfFieldLocation shrunkField;
    uint32_t shrunkWidth = 0;
};

// A header change whose field the table lacks names the field and the table.
template <typename Change>
auto ChangingField(const std::string& field, const std::string& shownData, Change&& change) -> decltype(change()) {
    try {
        return change();
    } catch (const Exception& error) {
        if (std::string(error.what()) != "Invalid field name") throw;
        throw SpecificException<105>("Invalid field name \"" + field + "\": the table " + shownData +
                                     " has no such field");
    }
}

// Applies the changes to the header and notes where the moved fields lie.
FieldMoves ChangeHeader(DbfHeader& header, const std::set<FieldChange>& changes, const std::string& shownData) {
    FieldMoves moves;
    for (const FieldChange& change : changes) {
        if (change.Kind == FieldChangeKind::Remove) {
            moves.removed.push_back(
                ChangingField(change.SourceName, shownData, [&] { return header.GetField(change.SourceName); }));
        } else if (change.Kind == FieldChangeKind::Shrink) {
            if (moves.hasShrink) {
                throw SpecificException<106>("Shrinking multiple fields is not supported");
            }
            moves.hasShrink = true;
            moves.shrunkField =
                ChangingField(change.SourceName, shownData, [&] { return header.GetField(change.SourceName); });
            moves.shrunkWidth = uint32_t(std::max<int64_t>(change.Size, 0));
            moves.shrinkCut = CutRange{int64_t(moves.shrunkField.offset) + change.Size,
                                       int64_t(moves.shrunkField.width) - change.Size};
        }
    }
    std::sort(moves.removed.begin(), moves.removed.end(), LocationLess);

    for (const FieldChange& change : changes) {
        switch (change.Kind) {
            case FieldChangeKind::Add:
                header.AddField(change.TargetName, change.Position, change.Type, change.Size);
                break;
            case FieldChangeKind::Remove:
                ChangingField(change.SourceName, shownData, [&] { header.RemoveField(change.SourceName); });
                break;
            case FieldChangeKind::Rename:
                ChangingField(change.SourceName, shownData,
                              [&] { header.RenameField(change.SourceName, change.TargetName); });
                break;
            case FieldChangeKind::Shrink:
                header.ShrinkField(change.SourceName, change.Size);
                break;
        }
    }

    for (const FieldChange& change : changes) {
        if (change.Kind == FieldChangeKind::Add) {
            moves.added.push_back(header.GetField(change.TargetName));
        }
    }
    std::sort(moves.added.begin(), moves.added.end(), LocationLess);
    return moves;
}

// How every record is rebuilt: the bytes of one cut range leave it, the
// added fields' empty values go in. A set that only renames copies records
// as they are.
struct RecordPlan {
    bool copyOnly = true;
    CutRange cut;
    std::vector<std::vector<uint8_t>> defaults;
    int64_t newLength = 0;
};

RecordPlan PlanRecords(const FieldMoves& moves, int64_t recordLength) {
    for (size_t i = 1; i < moves.removed.size(); ++i) {
        if (moves.removed[i].offset != moves.removed[i - 1].offset + moves.removed[i - 1].width) {
            ThrowException101(MessageStream() << "Non-adjacent field removal is not supported");
        }
    }
    int64_t removedWidth = 0;
    for (const DbfFieldLocation& field : moves.removed) {
        removedWidth += field.width;
    }
    int64_t addedWidth = 0;
    for (const DbfFieldLocation& field : moves.added) {
        addedWidth += field.width;
    }
    const int64_t shrinkLength = moves.hasShrink ? moves.shrinkCut.length : 0;
    RecordPlan plan;
    plan.newLength = recordLength + addedWidth - removedWidth - shrinkLength;
    plan.copyOnly = moves.removed.empty() && !moves.hasShrink && moves.added.empty();
    if (plan.copyOnly) {
        return plan;
    }
    if (!moves.removed.empty() && moves.hasShrink) {
        ThrowException101(MessageStream() << "Shrinking and removing are not supported");
    }
    if (!moves.removed.empty()) {
        plan.cut = CutRange{int64_t(moves.removed.front().offset), removedWidth};
    } else if (moves.hasShrink) {
        plan.cut = moves.shrinkCut;
    } else {
        ThrowException101(MessageStream() << "There are no changed fields in the table");
    }
    for (const DbfFieldLocation& field : moves.added) {
        plan.defaults.push_back(DefaultFieldBytes(field));
    }
    CheckCutRange(plan.cut, recordLength);
    return plan;
}

// One record rebuilt from its input bytes straight into the output block.
void RebuildRecord(const uint8_t* record, uint8_t* rebuilt, const FieldMoves& moves, const RecordPlan& plan,
                   int64_t recordLength, const std::string& shownData) {
    const size_t before = size_t(plan.cut.offset);
    const size_t after = size_t(recordLength - plan.cut.offset - plan.cut.length);
    std::memcpy(rebuilt, record, before);
    std::memcpy(rebuilt + before, record + before + plan.cut.length, after);
    size_t current = before + after;
    for (size_t i = 0; i < moves.added.size(); ++i) {
        const DbfFieldLocation& field = moves.added[i];
        if (field.offset > current || int64_t(current + field.width) > plan.newLength) {
            ThrowException101(MessageStream() << "Attempting to overflow buffer while adding field in table "
                                              << shownData);
        }
        std::memmove(rebuilt + field.offset + field.width, rebuilt + field.offset, current - field.offset);
        std::memcpy(rebuilt + field.offset, plan.defaults[i].data(), field.width);
        current += field.width;
    }
    if (int64_t(current) != plan.newLength) {
        ThrowException101(MessageStream() << "Actual and expected record sizes aren't equal while downgrading table "
                                          << shownData);
    }
    if (moves.hasShrink) {
        FitShrunkTextPrefix(record, rebuilt, moves.shrunkField, moves.shrunkWidth);
    }
}

// Records are read and written in blocks of many, up to the end of the
// input (where another writer's end-of-file mark is copied).
void CopyRecords(std::ifstream& in, std::ofstream& out, const FieldMoves& moves, const RecordPlan& plan,
                 int64_t recordLength, int64_t inputHeaderLength, const std::string& shownData) {
    const size_t perBlock = std::max<size_t>(1, kTableRewriteBufferSize / size_t(recordLength));
    std::vector<uint8_t> block(perBlock * size_t(recordLength));
    std::vector<uint8_t> rebuiltBlock(perBlock * size_t(std::max<int64_t>(plan.newLength, 1)));
    int64_t start = inputHeaderLength;
    for (;;) {
        in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()));
        const size_t got = size_t(in.gcount());
        if (got == 0) {
            break;
        }
        const size_t whole = got / size_t(recordLength);
        const size_t rest = got % size_t(recordLength);
        if (plan.copyOnly) {
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(whole * recordLength));
        } else {
            for (size_t r = 0; r < whole; ++r) {
                RebuildRecord(block.data() + r * size_t(recordLength),
                              rebuiltBlock.data() + r * size_t(plan.newLength), moves, plan, recordLength,
                              shownData);
            }
            out.write(reinterpret_cast<const char*>(rebuiltBlock.data()),
                      std::streamsize(whole * size_t(plan.newLength)));
        }
        start += int64_t(whole) * recordLength;
        if (rest != 0) {
            // A short read means the end of the file was reached.
            if (rest == 1 && block[whole * size_t(recordLength)] == kTableRewriteEndOfFile) {
                // The end-of-file mark other writers leave after the records.
                out.put(char(kTableRewriteEndOfFile));
                break;
            }
            ThrowException101(MessageStream() << "Incomplete record in table " << shownData << " at " << start
                                              << " offset");
        }
    }
}

}  // namespace

void RewriteTable(const std::string& inputFolder, const std::string& outputFolder,
                  const std::string& table, const std::set<FieldChange>& changes,
                  const std::string& shownFolder) {
    const std::string readData = JoinPath(inputFolder, table + ".d");
    // The name the lines and messages use.
    const std::string inData = shownFolder.empty() ? readData : JoinPath(shownFolder, table + ".d");
    const std::string inMemo = JoinPath(inputFolder, table + ".e");
    const std::string outData = JoinPath(outputFolder, table + ".d");
    const std::string outMemo = JoinPath(outputFolder, table + ".e");
    if (!FileSystemHelper::Exists(readData)) {
        TableRewriteLine("Table " + table + " not found at " + inData);
        return;
    }
    TableRewriteLine("Processing table " + inData + "...");

    // Large stream buffers: the table is streamed a record at a time.
    std::vector<char> inBuffer(kTableRewriteBufferSize);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(inBuffer.data(), std::streamsize(inBuffer.size()));
    in.open(readData, std::ios::binary);
    if (!in) {
        ThrowException101(MessageStream() << "Unable to open " << inData);
    }
    in.exceptions(std::ios::badbit);
    DbfHeader header = ReadDbfHeader(in);
    const int64_t recordLength = header.GetRecordLength();
    const int64_t inputHeaderLength = header.GetHeaderLength();
    const FieldMoves moves = ChangeHeader(header, changes, inData);

    // Written under a temporary name and put in place only when complete,
    // so a failure never leaves a half-written table where a good one was.
    const std::string partial = outData + ".partial";
    struct PartialFileRemover {
        const std::string& path;
        bool keep = false;
        ~PartialFileRemover() {
            if (!keep) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        }
    } remover{partial};
    std::vector<char> outBuffer(kTableRewriteBufferSize);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(outBuffer.data(), std::streamsize(outBuffer.size()));
    out.open(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        ThrowException101(MessageStream() << "Unable to create " << partial);
    }
    out.exceptions(std::ios::badbit | std::ios::failbit);
    header.Write(out);

    const RecordPlan plan = PlanRecords(moves, recordLength);
    CopyRecords(in, out, moves, plan, recordLength, inputHeaderLength, inData);
    out.close();
    FileSystemHelper::RenameReplacing(partial, outData);
    remover.keep = true;

    // Replaced on every run, so the memo file always matches its data file.
    if (FileSystemHelper::Exists(inMemo)) {
        FileSystemHelper::CopyFile(inMemo, outMemo, true);
    }
    TableRewriteLine("Done processing table " + inData);
}

}  // namespace cloud

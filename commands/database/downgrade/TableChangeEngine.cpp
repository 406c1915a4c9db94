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

namespace cloud {

bool operator<(const FieldChange& a, const FieldChange& b) {
    return std::tie(a.Kind, a.Position, a.SourceName, a.TargetName, a.Size) <
           std::tie(b.Kind, b.Position, b.SourceName, b.TargetName, b.Size);
}

FieldChange MakeAddChange(const std::string& name, uint64_t position, int32_t type, int64_t size) {
    return FieldChange{FieldChangeKind::Add, "", name, size, position, type};
}

FieldChange MakeRemoveChange(const std::string& name) {
    return FieldChange{FieldChangeKind::Remove, name, "", 0, 0, 0};
}

FieldChange MakeRenameChange(const std::string& from, const std::string& to) {
    return FieldChange{FieldChangeKind::Rename, from, to, 0, 0, 0};
}

FieldChange MakeShrinkChange(const std::string& name, int64_t size) {
    return FieldChange{FieldChangeKind::Shrink, name, "", size, 0, 0};
}

namespace {

constexpr int32_t kTableChangeEngineTypeInt = 1;
constexpr int32_t kTableChangeEngineTypeNumeric = 3;
constexpr int32_t kTableChangeEngineTypeChar = 4;
constexpr size_t kTableChangeEngineBufferSize = 1 << 20;
constexpr uint8_t kTableChangeEngineEndOfFile = 0x1A;

void TableChangeEngineLine(const std::string& line) { std::cout << line << std::endl; }

bool LocationLess(const DbfFieldLocation& a, const DbfFieldLocation& b) {
    return std::tie(a.offset, a.width) < std::tie(b.offset, b.width);
}

// The empty value of an added field in the layer's encoding of its type.
std::vector<uint8_t> DefaultFieldBytes(const DbfFieldLocation& field) {
    std::vector<uint8_t> bytes(field.width, 0);
    switch (field.type) {
        case kTableChangeEngineTypeInt:
            break;
        case kTableChangeEngineTypeNumeric:
            if (!bytes.empty()) {
                bytes[0] = '0';
            }
            break;
        case kTableChangeEngineTypeChar:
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
    if (field.type != kTableChangeEngineTypeChar || newWidth < 2) {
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

}  // namespace

std::string GetDowngradeFolder(const std::string& path, const std::string& stage) {
    const std::string folder = JoinPath(path, "downgrade_" + stage);
    FileSystemHelper::CreateDirectories(folder);
    return folder;
}

std::string CopyTableToDowngradeFolder(const std::string& stage, const std::string& path,
                                       const std::string& table) {
    const std::string folder = GetDowngradeFolder(path, stage);
    FileSystemHelper::CopyFile(JoinPath(path, table + ".d"),
                               JoinPath(folder, table + ".d"), true);
    const std::string memo = JoinPath(path, table + ".e");
    if (FileSystemHelper::Exists(memo)) {
        FileSystemHelper::CopyFile(memo, JoinPath(folder, table + ".e"), true);
    }
    return folder;
}

void RewriteTable(const std::string& inputFolder, const std::string& outputFolder,
                  const std::string& table, const std::set<FieldChange>& changes,
                  const std::string& shownFolder) {
    const std::string readData = JoinPath(inputFolder, table + ".d");
    // The name the lines and messages use.
    const std::string inData =
        shownFolder.empty() ? readData : JoinPath(shownFolder, table + ".d");
    const std::string inMemo = JoinPath(inputFolder, table + ".e");
    const std::string outData = JoinPath(outputFolder, table + ".d");
    const std::string outMemo = JoinPath(outputFolder, table + ".e");
    if (!FileSystemHelper::Exists(readData)) {
        TableChangeEngineLine("Table " + table + " not found at " + inData);
        return;
    }
    TableChangeEngineLine("Processing table " + inData + "...");

    // Large stream buffers: the table is streamed a record at a time.
    std::vector<char> inBuffer(kTableChangeEngineBufferSize);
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

    std::vector<DbfFieldLocation> removed;
    bool hasShrink = false;
    CutRange shrinkCut;
    DbfFieldLocation shrunkField;
    uint32_t shrunkWidth = 0;
    for (const FieldChange& change : changes) {
        if (change.Kind == FieldChangeKind::Remove) {
            removed.push_back(header.GetField(change.SourceName));
        } else if (change.Kind == FieldChangeKind::Shrink) {
            if (hasShrink) {
                throw SpecificException<106>("Shrinking multiple fields is not supported");
            }
            hasShrink = true;
            shrunkField = header.GetField(change.SourceName);
            shrunkWidth = uint32_t(std::max<int64_t>(change.Size, 0));
            shrinkCut = CutRange{int64_t(shrunkField.offset) + change.Size,
                                 int64_t(shrunkField.width) - change.Size};
        }
    }
    std::sort(removed.begin(), removed.end(), LocationLess);

    for (const FieldChange& change : changes) {
        switch (change.Kind) {
            case FieldChangeKind::Add:
                header.AddField(change.TargetName, change.Position, change.Type, change.Size);
                break;
            case FieldChangeKind::Remove:
                header.RemoveField(change.SourceName);
                break;
            case FieldChangeKind::Rename:
                header.RenameField(change.SourceName, change.TargetName);
                break;
            case FieldChangeKind::Shrink:
                header.ShrinkField(change.SourceName, change.Size);
                break;
        }
    }

    std::vector<DbfFieldLocation> added;
    for (const FieldChange& change : changes) {
        if (change.Kind == FieldChangeKind::Add) {
            added.push_back(header.GetField(change.TargetName));
        }
    }
    std::sort(added.begin(), added.end(), LocationLess);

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
    std::vector<char> outBuffer(kTableChangeEngineBufferSize);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(outBuffer.data(), std::streamsize(outBuffer.size()));
    out.open(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        ThrowException101(MessageStream() << "Unable to create " << partial);
    }
    out.exceptions(std::ios::badbit | std::ios::failbit);
    header.Write(out);

    for (size_t i = 1; i < removed.size(); ++i) {
        if (removed[i].offset != removed[i - 1].offset + removed[i - 1].width) {
            ThrowException101(MessageStream() << "Non-adjacent field removal is not supported");
        }
    }
    int64_t removedWidth = 0;
    for (const DbfFieldLocation& field : removed) {
        removedWidth += field.width;
    }
    int64_t addedWidth = 0;
    for (const DbfFieldLocation& field : added) {
        addedWidth += field.width;
    }
    const int64_t shrinkLength = hasShrink ? shrinkCut.length : 0;
    const int64_t newLength = recordLength + addedWidth - removedWidth - shrinkLength;

    const bool copyOnly = removed.empty() && !hasShrink && added.empty();
    CutRange cut;
    std::vector<std::vector<uint8_t>> defaults;
    if (!copyOnly) {
        if (!removed.empty() && hasShrink) {
            ThrowException101(MessageStream() << "Shrinking and removing are not supported");
        }
        if (!removed.empty()) {
            cut = CutRange{int64_t(removed.front().offset), removedWidth};
        } else if (hasShrink) {
            cut = shrinkCut;
        } else {
            ThrowException101(MessageStream() << "There are no changed fields in the table");
        }
        for (const DbfFieldLocation& field : added) {
            defaults.push_back(DefaultFieldBytes(field));
        }
        CheckCutRange(cut, recordLength);
    }

    // Records are read and written in blocks of many; each is rebuilt from
    // its input bytes straight into the output block.
    const size_t perBlock = std::max<size_t>(1, kTableChangeEngineBufferSize / size_t(recordLength));
    std::vector<uint8_t> block(perBlock * size_t(recordLength));
    std::vector<uint8_t> rebuiltBlock(perBlock * size_t(std::max<int64_t>(newLength, 1)));
    const size_t before = copyOnly ? 0 : size_t(cut.offset);
    const size_t after = copyOnly ? 0 : size_t(recordLength - cut.offset - cut.length);
    int64_t start = inputHeaderLength;
    for (;;) {
        in.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()));
        const size_t got = size_t(in.gcount());
        if (got == 0) {
            break;
        }
        const size_t whole = got / size_t(recordLength);
        const size_t rest = got % size_t(recordLength);
        if (copyOnly) {
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(whole * recordLength));
        } else {
            for (size_t r = 0; r < whole; ++r) {
                const uint8_t* record = block.data() + r * size_t(recordLength);
                uint8_t* rebuilt = rebuiltBlock.data() + r * size_t(newLength);
                std::memcpy(rebuilt, record, before);
                std::memcpy(rebuilt + before, record + before + cut.length, after);
                size_t current = before + after;
                for (size_t i = 0; i < added.size(); ++i) {
                    const DbfFieldLocation& field = added[i];
                    if (field.offset > current || int64_t(current + field.width) > newLength) {
                        ThrowException101(MessageStream()
                                          << "Attempting to overflow buffer while adding field in table "
                                          << inData);
                    }
                    std::memmove(rebuilt + field.offset + field.width, rebuilt + field.offset,
                                 current - field.offset);
                    std::memcpy(rebuilt + field.offset, defaults[i].data(), field.width);
                    current += field.width;
                }
                if (int64_t(current) != newLength) {
                    ThrowException101(MessageStream()
                                      << "Actual and expected record sizes aren't equal while downgrading table "
                                      << inData);
                }
                if (hasShrink) {
                    FitShrunkTextPrefix(record, rebuilt, shrunkField, shrunkWidth);
                }
            }
            out.write(reinterpret_cast<const char*>(rebuiltBlock.data()),
                      std::streamsize(whole * size_t(newLength)));
        }
        start += int64_t(whole) * recordLength;
        if (rest != 0) {
            // A short read means the end of the file was reached.
            if (rest == 1 && block[whole * size_t(recordLength)] == kTableChangeEngineEndOfFile) {
                // The end-of-file mark other writers leave after the records.
                out.put(char(kTableChangeEngineEndOfFile));
                break;
            }
            ThrowException101(MessageStream() << "Incomplete record in table " << inData << " at "
                                              << start << " offset");
        }
    }
    out.close();
    FileSystemHelper::RenameReplacing(partial, outData);
    remover.keep = true;

    // Replaced on every run, so the memo file always matches its data file.
    if (FileSystemHelper::Exists(inMemo)) {
        FileSystemHelper::CopyFile(inMemo, outMemo, true);
    }
    TableChangeEngineLine("Done processing table " + inData);
}

TableRewriter::TableRewriter(const std::string& inputFolder, const std::string& stage)
    : m_inputFolder(inputFolder), m_outputFolder(GetDowngradeFolder(inputFolder, stage)) {}

void TableRewriter::AddChange(const std::string& table, const FieldChange& change) {
    m_changes[table].insert(change);
}

void TableRewriter::Apply() const {
    for (const auto& [table, changes] : m_changes) {
        RewriteTable(m_inputFolder, m_outputFolder, table, changes);
    }
}

void RemoveTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange(table, MakeRemoveChange(field));
    rewriter.Apply();
}

void ShrinkTableField(const std::string& path, const std::string& stage, const std::string& table,
                      const std::string& field, int64_t size) {
    TableRewriter rewriter(path, stage);
    rewriter.AddChange(table, MakeShrinkChange(field, size));
    rewriter.Apply();
}

}  // namespace cloud

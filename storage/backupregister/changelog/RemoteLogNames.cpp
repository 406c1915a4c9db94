/*
 * Builds and parses the names in a remote change log's tree: revision folders, group folder paths,
 * chunk file names and the randomly suffixed folder a write transaction fills. Numbers are written
 * as zero-padded lowercase hex, and the parsers accept only that form, so names built here parse
 * back to the values they came from.
 */
#include "storage/backupregister/changelog/RemoteLogNames.h"

#include <cinttypes>
#include <cstdio>
#include <regex>

#include "core/logging/AssertionHook.h"
#include "core/util/RandomSources.h"

namespace DbChangeLog {

namespace {

// The value is zero-padded to at least width digits. A 64-bit value needs at most 16 digits, which
// the buffer holds with its terminator.
std::string Hex(uint64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*" PRIx64, width, value);
    return text;
}

// Compiled once, on first use; static locals are initialised thread-safely.
const std::regex& RevisionPattern() {
    // Group 1 is the name up to any "@", and group 3 is the optional 8-digit revision number.
    static const std::regex pattern("([^@]+)(@([0-9a-f]{8}))?", std::regex::ECMAScript);
    return pattern;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Reads exactly `width` lowercase hex digits at `position`.
bool ReadLowerHex(const std::string& text, size_t position, size_t width, uint64_t& value) {
    if (position + width > text.size()) {
        return false;
    }
    value = 0;
    for (size_t i = position; i < position + width; ++i) {
        if (!IsLowerHex(text[i])) {
            return false;
        }
        // Each digit shifts the value four bits left. Example: "1f" gives 1, then 16 | 15 = 31.
        value = (value << 4) | static_cast<uint64_t>(text[i] <= '9' ? text[i] - '0' : text[i] - 'a' + 10);
    }
    return true;
}

// The whole text against "log_([0-9a-f]{16})_([0-9a-f]{16})_([0-9a-f]{8})\.(bin(?:\.g?z)?)",
// without a regular expression: readers match every name of every group
// folder once per chunk they hand out.
bool MatchChunkName(const std::string& text, uint64_t& first, uint64_t& last, uint64_t& discriminator,
                    std::string& extension) {
    // Offsets: "log_" takes 4 characters, the first id runs from 4 to 19, "_" is at 20, the last
    // id runs from 21 to 36, "_" is at 37, the discriminator runs from 38 to 45, "." is at 46, and
    // the extension starts at 47.
    constexpr size_t kExtensionAt = 4 + 16 + 1 + 16 + 1 + 8 + 1;
    if (text.size() < kExtensionAt || text.compare(0, 4, "log_") != 0 || text[20] != '_' || text[37] != '_' ||
        text[46] != '.') {
        return false;
    }
    if (!ReadLowerHex(text, 4, 16, first) || !ReadLowerHex(text, 21, 16, last) ||
        !ReadLowerHex(text, 38, 8, discriminator)) {
        return false;
    }
    extension = text.substr(kExtensionAt);
    return extension == "bin" || extension == "bin.z" || extension == "bin.gz";
}

}  // namespace

std::string RevisionFolderName(const LogRevision& revision) {
    if (revision.Name.find('@') != std::string::npos) {
        QUINDLE_ASSERT_TEXT("revision.Name.find('@') == std::string::npos");
    }
    if (revision.Number < Constants::MinRevision) {
        QUINDLE_ASSERT_TEXT("revision.Number == DbChangeLog::Constants::MinRevision");
    }
    // The first revision keeps the bare name, so its folder name carries no "@" part.
    if (revision.Number <= Constants::MinRevision) {
        return revision.Name;
    }
    return revision.Name + "@" + Hex(static_cast<uint32_t>(revision.Number), 8);
}

std::optional<LogRevision> ParseRevisionFolderName(const std::string& text) {
    std::smatch match;
    if (!std::regex_match(text, match, RevisionPattern())) {
        return std::nullopt;
    }
    LogRevision revision;
    revision.Name = match[1].str();
    if (match[3].matched) {
        // With no "@" part the revision keeps its default number. A number below the first
        // revision makes the text no revision folder name.
        const auto number = static_cast<int32_t>(std::stoul(match[3].str(), nullptr, 16));
        if (number < Constants::MinRevision) {
            return std::nullopt;
        }
        revision.Number = number;
    }
    return revision;
}

SharedPath ChangeGroupPath(ChangeId firstChangeId) {
    const std::string digits = Hex(static_cast<uint64_t>(firstChangeId), 16);
    // Example: change id 0x123456789 gives "0000000123456789", split into "00000001" / "23456789".
    return SharedPath(digits.substr(0, 8)) / digits.substr(8);
}

std::string ExtensionOfCompressionType(int32_t compressionType) {
    switch (compressionType) {
        case 0:
            return "bin";
        case 1:
            return "bin.z";
        case 2:
            return "bin.gz";
        default:
            QUINDLE_ASSERT_TEXT("!\"Unknown compression type\"");
            return "";
    }
}

int32_t CompressionTypeOfExtension(const std::string& extension) {
    if (extension == "bin") return 0;
    if (extension == "bin.z") return 1;
    if (extension == "bin.gz") return 2;
    return -1;
}

std::string ChunkFileName(const ChunkInfo& chunk) {
    const auto& range = chunk.ChangeIdRange;
    // The last id is written inclusively. Example: a chunk [16,32) is named with 0000000000000010
    // and 000000000000001f.
    return "log_" + Hex(static_cast<uint64_t>(range.GetLowerBound()), 16) + "_" +
           Hex(static_cast<uint64_t>(range.GetUpperBound(BoundKind::Inclusive)), 16) + "_" +
           Hex(chunk.Discriminator, 8) + "." + ExtensionOfCompressionType(chunk.CompressionType);
}

std::optional<ChunkInfo> ParseChunkFileName(const std::string& text) {
    uint64_t firstBits = 0;
    uint64_t lastBits = 0;
    uint64_t discriminator = 0;
    std::string extension;
    if (!MatchChunkName(text, firstBits, lastBits, discriminator, extension)) {
        return std::nullopt;
    }
    // The bits are read as signed ids, so a first id with the top bit set becomes negative and is
    // refused by the check below.
    const auto first = static_cast<int64_t>(firstBits);
    const auto last = static_cast<int64_t>(lastBits);
    // A last id of MaxValue would make the exclusive bound overflow.
    if (first <= 0 || last < first || last == RowIdType::MaxValue) {
        return std::nullopt;
    }
    ChunkInfo chunk;
    chunk.ChangeIdRange = ChangeIdRange(first, last, BoundKind::Inclusive);
    chunk.CompressionType = CompressionTypeOfExtension(extension);
    chunk.Discriminator = static_cast<uint32_t>(discriminator);
    return chunk;
}

// The random suffix keeps the folder apart from the group's own name and from other writers'
// folders for the same group.
SharedPath TemporaryGroupPath(const SharedPath& groupPath) {
    return groupPath.Parent() / (groupPath.Leaf() + "." + GenerateRandomAlphanumeric(kTemporaryFolderSuffixLength));
}

}  // namespace DbChangeLog

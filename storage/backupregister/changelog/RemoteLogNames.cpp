#include "storage/backupregister/changelog/RemoteLogNames.h"

#include <cinttypes>
#include <cstdio>
#include <regex>

#include "core/logging/AssertionHook.h"
#include "core/util/RandomSources.h"

namespace DbChangeLog {

namespace {

std::string Hex(uint64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*" PRIx64, width, value);
    return text;
}

// Compiled once, on first use; static locals are initialised thread-safely.
const std::regex& RevisionPattern() {
    static const std::regex pattern("([^@]+)(@([0-9a-f]{8}))?", std::regex::ECMAScript);
    return pattern;
}

const std::regex& ChunkPattern() {
    static const std::regex pattern("log_([0-9a-f]{16})_([0-9a-f]{16})_([0-9a-f]{8})\\.(bin(?:\\.g?z)?)",
                                    std::regex::ECMAScript);
    return pattern;
}

}  // namespace

std::string RevisionFolderName(const LogRevision& revision) {
    if (revision.Name.find('@') != std::string::npos) {
        QUINDLE_ASSERT_TEXT("revision.Name.find('@') == std::string::npos");
    }
    if (revision.Number < Constants::MinRevision) {
        QUINDLE_ASSERT_TEXT("revision.Number == DbChangeLog::Constants::MinRevision");
    }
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
    return "log_" + Hex(static_cast<uint64_t>(range.GetLowerBound()), 16) + "_" +
           Hex(static_cast<uint64_t>(range.GetUpperBound(BoundKind::Inclusive)), 16) + "_" +
           Hex(chunk.Discriminator, 8) + "." + ExtensionOfCompressionType(chunk.CompressionType);
}

std::optional<ChunkInfo> ParseChunkFileName(const std::string& text) {
    std::smatch match;
    if (!std::regex_match(text, match, ChunkPattern())) {
        return std::nullopt;
    }
    const auto first = static_cast<int64_t>(std::stoull(match[1].str(), nullptr, 16));
    const auto last = static_cast<int64_t>(std::stoull(match[2].str(), nullptr, 16));
    // A last id of MaxValue would make the exclusive bound overflow.
    if (first <= 0 || last < first || last == RowIdType::MaxValue) {
        return std::nullopt;
    }
    ChunkInfo chunk;
    chunk.ChangeIdRange = ChangeIdRange(first, last, BoundKind::Inclusive);
    const int32_t type = CompressionTypeOfExtension(match[4].str());
    if (type < 0) {
        QUINDLE_ASSERT_TEXT("!\"Unknown chunk file extension\"");
    }
    chunk.CompressionType = type < 0 ? 0 : type;
    chunk.Discriminator = static_cast<uint32_t>(std::stoul(match[3].str(), nullptr, 16));
    return chunk;
}

SharedPath TemporaryGroupPath(const SharedPath& groupPath) {
    return groupPath.Parent() / (groupPath.Leaf() + "." + GenerateRandomAlphanumeric(kTemporaryFolderSuffixLength));
}

}  // namespace DbChangeLog

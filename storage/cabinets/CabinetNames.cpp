/*
 * Builds and reads the names under which cabinets are stored: a two-level item folder derived from
 * the cabinet Id, and a leaf file name that carries the Id, the block type, the timestamp and the
 * defragmented flag. ToString and Parse share one format. IsCabinetFile applies Parse to the part
 * of a path after its last slash or backslash. Parse fills the record only after the whole name
 * has matched the pattern.
 */
#include "storage/cabinets/CabinetNames.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <regex>

#include "core/util/FileSystemHelper.h"

namespace {

std::string ItemFolderName(int level, int32_t item) {
    char text[64];
    // Counts are printed in hex, so 2 prints as "2" and 1024 as "400"; the item is padded to three
    // hex digits, so item 73 gives "item049".
    std::snprintf(text, sizeof text, "gen%x_of_%x_item%03x_of_%x", unsigned(level), 2u, unsigned(item), 1024u);
    return text;
}

// Truncating division keeps the sign of the quotient, so a remainder may be
// negative; stored cabinets have positive identifiers.
int32_t ItemNumber(int32_t quotient) { return quotient % 1024 + 1; }

// Id must be exactly eight hex digits and block type exactly two. The optional decimal timestamp
// may have no leading zero except a lone "0", so "_007" does not match. "_d" may only follow it,
// and nothing may follow ".qfs".
const std::regex& CabinetNamePattern() {
    static const std::regex pattern(
        "([[:xdigit:]]{8})"
        "_([[:xdigit:]]{2})"
        "(?:_([0-9]|[1-9][0-9]*))?"
        "(?:_(d))?"
        "\\.qfs");
    return pattern;
}

std::string CabinetLeafOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string GetCabinetItemFolder(int32_t id) {
    // Each level groups 1024 identifiers. Id 74565 gives level2 72 and level1 0, so items 1 and
    // 73: "gen1_of_2_item001_of_400/gen2_of_2_item049_of_400".
    const int32_t level2 = id / 1024;
    const int32_t level1 = level2 / 1024;
    return ItemFolderName(1, ItemNumber(level1)) + "/" + ItemFolderName(2, ItemNumber(level2));
}

std::string GetCabinetItemFolder(const CabinetInfo& cabinet) { return GetCabinetItemFolder(cabinet.Id.Value()); }

bool IsCabinetItemFolderName(const std::string& name) {
    unsigned level = 0, count = 0, item = 0, items = 0;
    // Only the number of converted fields is tested, so trailing text after the fourth field is
    // still accepted; each "%03x" reads at most three hex digits.
    return std::sscanf(name.c_str(), "gen%x_of_%x_item%03x_of_%03x", &level, &count, &item, &items) == 4;
}

namespace CabinetFileName {

std::string ToString(const CabinetInfo& cabinet) {
    char text[96];
    std::string name;
    if (cabinet.Id.IsPresent()) {
        // The cast keeps a negative Id's bits, and Parse maps them back to the same int32_t.
        std::snprintf(text, sizeof text, "%08x", uint32_t(cabinet.Id.Value()));
        name = text;
    } else {
        name = "Undefined";
    }
    std::snprintf(text, sizeof text, "_%02x", uint32_t(cabinet.BlockType));
    name += text;
    // A zero timestamp is left out of the name, though Parse also accepts an explicit "_0".
    if (cabinet.Timestamp != 0) name += "_" + std::to_string(cabinet.Timestamp);
    if (cabinet.IsDefragmented()) name += "_d";
    return name + ".qfs";
}

bool Parse(const std::string& name, CabinetInfo& cabinet) {
    std::smatch match;
    if (!std::regex_match(name, match, CabinetNamePattern())) return false;
    // Eight hex digits may exceed 0x7fffffff: the bits are kept as two's complement.
    cabinet.Id = int32_t(uint32_t(std::stoul(match[1].str(), nullptr, 16)));
    cabinet.BlockType = BlockType::Enum(std::stoi(match[2].str(), nullptr, 16));
    cabinet.Timestamp = 0;
    if (match[3].matched) {
        // A value beyond the 64-bit range still names a cabinet; it saturates.
        errno = 0;
        const unsigned long long value = std::strtoull(match[3].str().c_str(), nullptr, 10);
        cabinet.Timestamp = (errno == ERANGE || value > uint64_t(INT64_MAX)) ? INT64_MAX : int64_t(value);
    }
    cabinet.Flags = CabinetFlagSet();
    if (match[4].matched) cabinet.Flags.Set(CabinetFlags::Defragmented);
    return true;
}

}  // namespace CabinetFileName

bool IsCabinetFile(const std::string& path) {
    // A folder named like a cabinet file is still not a cabinet.
    if (FileSystemHelper::IsDirectory(path)) return false;
    CabinetInfo scratch;
    return CabinetFileName::Parse(CabinetLeafOf(path), scratch);
}

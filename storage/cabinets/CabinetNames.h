#pragma once

#include <cstdint>
#include <string>

#include "model/CabinetInfo.h"

// The names under which cabinets are stored. Every tool that reaches the
// cabinets shares them, so every character is part of the storage format.

// The two-level item folder of a cabinet, "gen1_of_2_itemXXX_of_400/gen2_of_2_itemYYY_of_400".
std::string GetCabinetItemFolder(int32_t id);
// Uses the stored Id value whether present or not (an absent one holds 0).
std::string GetCabinetItemFolder(const CabinetInfo& cabinet);

// Whether a folder's leaf name reads as an item folder name.
bool IsCabinetItemFolderName(const std::string& name);

namespace CabinetFileName {

// The leaf name: Id (8 hex digits or "Undefined"), "_", BlockType (2+ hex
// digits), "_Timestamp" when not 0, "_d" when defragmented, ".qfs".
std::string ToString(const CabinetInfo& cabinet);
// True, with Id, BlockType, Timestamp and Flags filled, when the whole name
// is a cabinet file name; false with the record untouched otherwise.
bool Parse(const std::string& name, CabinetInfo& cabinet);

}  // namespace CabinetFileName

// True when the path is not a folder and its leaf parses as a cabinet file
// name. Names such as "corrupted_..." or "....qfs.tmp" are not cabinets.
bool IsCabinetFile(const std::string& path);
// The same test; one name for callers that speak of paths.
inline bool IsCabinetFilePath(const std::string& path) { return IsCabinetFile(path); }

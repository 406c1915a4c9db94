/*
 * Maps the numbers of both catalog method enumerations to display names through one shared table.
 * The current enumeration indexes the table directly. The navigable legacy one has Descend and
 * Ascend at 1 and 2, so its values from 3 on sit two places above their table index. A value
 * outside either range reports to the assertion hook and yields "Undefined method".
 */
#include "storage/catalog/CatalogMethod.h"

#include <array>

#include "core/logging/AssertionHook.h"

namespace {

// The names of both enumerations; the navigable one adds Descend and Ascend after DoNothing.
constexpr std::array<const char*, 29> kCatalogMethodNames = {
    "DoNothing",        "List",          "CreateFolder",    "RemoveFile",       "RemoveFolder",
    "RenameFile",       "RenameFolder",  "FolderExists",    "FileExists",       "CreateFileReader",
    "CreateFileWriter", "GetFileInfo",   "CreateMarker",    "RemoveMarker",     "RenameMarker",
    "MarkerExists",     "Transfer",      "StartTransfer",   "EndTransfer",      "RollbackTransfer",
    "Skip",             "Close",         "Stop",            "GetState",         "GetName",
    "GetOccupiedSize",  "Abort",         "OnDataTransfered", "OnNewDataRequested",
};

// Reports the bad value to the assertion hook, then returns the fixed text once the hook returns.
std::string CatalogMethodUndefined() {
    QUINDLE_ASSERT_TEXT("!\"Undefined method\"");
    return "Undefined method";
}

}  // namespace

std::string GetMethodName(CatalogMethod method) {
    const auto value = static_cast<int32_t>(method);
    // Valid values run from 0 to 28, one for each of the 29 table entries.
    if (value < 0 || value >= static_cast<int32_t>(kCatalogMethodNames.size())) return CatalogMethodUndefined();
    return kCatalogMethodNames[static_cast<size_t>(value)];
}

namespace SynchronizationLegacy {

std::string GetMethodName(CatalogMethod method) {
    const auto value = static_cast<int32_t>(method);
    // Descend and Ascend are not in the shared table, so they are answered before any indexing.
    if (value == 1) return "Descend";
    if (value == 2) return "Ascend";
    if (value == 0) return kCatalogMethodNames[0];
    // The upper bound is 29 + 2 = 31, so legacy values 3 to 30 are accepted.
    if (value < 3 || value >= static_cast<int32_t>(kCatalogMethodNames.size()) + 2) return CatalogMethodUndefined();
    // Example: legacy List is 3, which is table index 1, "List"; OnNewDataRequested is 30, which
    // is index 28, the last entry.
    return kCatalogMethodNames[static_cast<size_t>(value - 2)];
}

}  // namespace SynchronizationLegacy

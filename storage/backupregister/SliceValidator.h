#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/catalog/ICatalog.h"

// Checks the slices of an account's register folder on a storage node:
// every file named as a valid slice is decompressed and its CRC computed
// anew; a slice that does not match or cannot be read is moved to the
// pocket folder (same layout below the pocket root), out of synchronization.
// Nothing is read through a link that leads out of the storage root, and
// only regular files are read.
class SliceValidator {
public:
    struct Roots {
        std::string storageRoot;
        std::string pocketRoot;
    };

    // The count of invalid slices, or -1 when the account could not be
    // validated (its caller reports that as a failure).
    static void ValidateAccountSlices(const Roots& roots, const std::string& accountFolder, bool keepInPlace,
                                      int64_t& invalidCount);
    // `isPlainFile` tells whether a listed name may be read (all when empty).
    static void ValidateFolder(ICatalog& catalog, const std::string& storageFolder, const std::string& pocketFolder,
                               bool keepInPlace, int64_t& invalidCount,
                               const std::function<bool(const std::string& name)>& isPlainFile = {});
    // The slice names this validation looks at: "<component>_<base>_<first>_<end>_V_<crc>".
    static bool IsValidatedSliceName(const std::string& name);
};

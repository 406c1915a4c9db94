#pragma once

#include <string>

#include "base/Fraction.h"
// DefaultStorageName is shared with the storage-node commands.
#include "commands/storagenode/StorageNodeConstants.h"

// Fixed values of the cloud commands, defined once for every command that
// reads them.

// "cloud.monitor": aggregate columns of its two statistics queries.
inline const std::string StatCountColumn = "COUNT(1)";
inline const std::string StatSumUsColumn = "SUM(US)";
inline const std::string StatSumT3Column = "SUM(T3)";

// "seed.download" and "seeds.upload": the restore service is reached at
// "https://", the picked host and this path.
inline const std::string RestoreServicePath = "/restoreservice/json/v1";

// Time spans handed to the restore-service clients, in seconds.
inline const Fraction SeedDownloadRestoreTimeSpan = Fraction(3, 1) * Fraction(60, 1);
inline const Fraction SeedUploadRestoreTimeSpan = Fraction(2, 1) * Fraction(60, 1);

// Shown when the storage node's software is too old for seeding.
inline const std::string ObsoleteStorageNodeMessage =
    "There was a problem with transferring data from/to a storage node.\n"
    "The possible reason can be the fact that your storage node software requires an update.\n"
    "Please ask your service provider to update the storage node software on which the device "
    "is hosted.\n";

// "seed.download": the unfinished seed is the snapshot path, then this
// prefix and the account name; temporary files go to its subfolder.
inline const std::string TemporaryFolderPrefix = "_TEMPORARY_";
inline const std::string TemporarySubfolder = "temp";

#pragma once

#include <cstdint>

#include "storage/catalog/CatalogRetries.h"

// Removes a folder and everything below it one entry at a time, depth
// first, through the retry functions, so it works the same on catalogs
// that remove only empty folders. What was removed stays removed when a
// failure stops it. The empty path keeps the root and removes its content.
void RemoveFolderRecursively(ICatalog& catalog, const SharedPath& folder, uint64_t attempts = DefaultAttemptsLimit);
// Removes everything below the folder and leaves the folder.
void RemoveFolderContents(ICatalog& catalog, const SharedPath& folder, uint64_t attempts);

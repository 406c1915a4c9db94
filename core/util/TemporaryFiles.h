#pragma once

#include <string>

// Creates an empty file with a unique name in the folder (up to three
// characters of the prefix, a unique part and ".TMP") and returns its path;
// on failure writes a Warning record and returns the empty text.
std::string GenerateTemporaryFileName(const std::string& folder, const std::string& prefix);

// Removes the file when it exists; failures become a Warning record.
void RemoveTemporaryFile(const std::string& path) noexcept;

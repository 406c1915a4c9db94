#pragma once

#include <string>

// Joins a folder and a name with one "/" between them. An empty folder
// gives the name; a folder that already ends in "/" gets no second one.
// The edge flags widen the cases that take no separator; callers whose
// paths have always been joined that way pass them.
namespace PathJoinEdges {
inline constexpr unsigned kPlain = 0;
// A folder ending in ":" (a drive, "C:") takes the name directly.
inline constexpr unsigned kDriveFolder = 1;
// An empty name gives the folder as it is, without a trailing "/".
inline constexpr unsigned kEmptyNameKeepsFolder = 2;
// A name that starts with "/" takes no separator before it.
inline constexpr unsigned kSlashLedName = 4;
// A name that starts with "\" takes no separator before it.
inline constexpr unsigned kBackslashLedName = 8;
}  // namespace PathJoinEdges

std::string JoinPath(const std::string& folder, const std::string& name,
                     unsigned edges = PathJoinEdges::kPlain);

#pragma once

#include <string>

// Location names come from the backup register or the restore service and
// become folder names below the seed; a name that could leave the seed or
// hide in it is refused. True for a plain single folder name.
bool IsSafeLocationFolderName(const std::string& name);
// Throws Exception 101 naming the location when the name is not safe.
void RequireSafeLocationFolderName(const std::string& name);

#pragma once

#include <string>

// Names that become one folder name below the seed: location names from the
// backup register or the restore service, the operator's account name and a
// device's name. A name that could leave the seed or hide in it is refused,
// and so is one that would not show as what it is (control characters,
// invalid UTF-8, reordering marks), as a node's listed entries are.
bool IsSafeLocationFolderName(const std::string& name);
// Throws Exception 101 naming the location when the name is not safe.
void RequireSafeLocationFolderName(const std::string& name);

#pragma once

#include <string>

// One step of a catalog path: not empty, not "." and not "..".
bool IsCatalogPathStep(const std::string& name);

// The name of one entry below a folder: a path step with no "/", no "\"
// and no NUL byte, so it can neither leave the folder nor name more than
// one entry.
bool IsPlainCatalogEntryName(const std::string& name);

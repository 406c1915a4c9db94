#pragma once

#include <string>

// Names that a peer hands over and that become one folder or file name
// below a folder of ours: a name that could leave that folder or hide in it
// is refused. True for a plain single name: not empty, not "." or "..", no
// "/", "\" or ":" and no control byte.
bool IsPlainFolderName(const std::string& name);

// The name as an error message may show it: control characters, bytes of
// invalid UTF-8 and reordering marks as "?" (PrintableText).
std::string PrintableFolderName(const std::string& name);

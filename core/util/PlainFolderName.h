#pragma once

#include <string>

// Names that a peer or an operator hands over and that become one folder or
// file name below a folder of ours: a name that could leave that folder or
// hide in it is refused, and so is one that would not show as what it is,
// as a node's listed entries are. True for a plain single name: not empty,
// not "." or "..", no "/", "\" or ":", and printable (IsPrintableText: no
// control character, no invalid UTF-8, no reordering mark).
bool IsPlainFolderName(const std::string& name);

// The name as an error message may show it: control characters, bytes of
// invalid UTF-8 and reordering marks as "?" (PrintableText).
std::string PrintableFolderName(const std::string& name);

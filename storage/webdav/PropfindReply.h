#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/Win32Helpers.h"

// Reads the 207 reply of a PROPFIND into entries, in reply order. Elements
// are matched by their local names, so any namespace prefix is accepted. A
// resource is a folder exactly when its resourcetype holds a collection
// element. With skipFirst, the first resource (the folder that was listed)
// is not returned.
//
// Anything the reply should not hold fails with GeneralSynchronizationException
// of the given code, naming the url: a body that is not a multistatus
// document or ends early, declarations or unknown entities, a size that is
// negative or does not fit, an entry without a valid date, and names that
// could leave their folder (empty, ".", "..", or holding "/", "\" or NUL) or
// would not show as what they are (IsPrintableText), named as PrintableText shows them.
std::vector<FileInfo> ReadPropfindReply(std::string_view body, bool skipFirst,
                                        const std::string& url, int32_t code);

// The last element of an href, percent-decoded ("+" stays "+"); a trailing
// "/" is ignored. Fails like ReadPropfindReply for a name that is refused;
// the empty name of the server's root passes when allowRoot is set.
std::string DecodeHrefName(const std::string& href, bool allowRoot, const std::string& url,
                           int32_t code);

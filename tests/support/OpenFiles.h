#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// How many files of `folder` this process holds open, named or not (an
// unnamed one shows as "<folder>/#<inode> (deleted)"): whether a spool or a
// temporary file went to disk.
size_t OpenFilesIn(const std::string& folder);

}  // namespace testsupport

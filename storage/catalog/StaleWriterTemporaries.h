#pragma once

#include <cstdint>
#include <string>

// Each writer of a local catalog writes into a temporary of its own beside
// its target, named by WriterTemporaryName: the prefix, the target's name,
// ".", the writer's process id, "-" and a number. A writer killed before its
// Close leaves that file behind and no later writer reuses the name, so the
// next writer of the same target removes the temporaries of that target
// whose writer process no longer runs. A temporary of a running process is
// never touched, nor any other file.
namespace StaleWriterTemporaries {

// Whether `name` is a writer temporary of the target `leaf` with the given
// prefix; its writer's process id goes to `processId`.
bool IsTemporaryOf(const std::string& name, const std::string& prefix, const std::string& leaf,
                   int64_t& processId);

// Removes the left-over temporaries of `folder`/`leaf`. The folder is
// listed once per process (a folder of many files would otherwise be
// listed once per file written into it); a failure only logs.
void RemoveFor(const std::string& folder, const std::string& prefix, const std::string& leaf);

}  // namespace StaleWriterTemporaries

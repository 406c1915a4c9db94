#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

struct CleanOutdatedDumpsArguments {};

// "dumps.clean": removes old dump and log files from the "dumps" folder of
// every account folder of the node's root storage folder.
class CleanOutdatedDumps : public CommandLine::Command<CleanOutdatedDumpsArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CleanOutdatedDumpsArguments& record) override;
};

// Dump files end in ".log", ".dmp" or ".zip" (letter case counts).
bool IsDumpFileExtension(const std::string& fileName);
// True when the entry name is an account folder's: an account name, "_"
// and an identifier in lower-case hexadecimal.
bool IsAccountFolderName(const std::string& name);
// Removes the dump files at any depth under the folder that were last
// written at least ageLimitSeconds before now (seconds since 1970 UTC).
// Folder links are not followed; folders are never removed.
void CleanOutdatedDumpFiles(const std::string& dumpsFolder, int64_t ageLimitSeconds, int64_t now);
void CleanOutdatedDumpFiles(const std::string& dumpsFolder, int64_t ageLimitSeconds);

#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

struct FileChecksumCommandArguments {
    std::string type;
    std::string path;
};

// "file.checksum": the digest of one file in hexadecimal.
class FileChecksumCommand : public CommandLine::Command<FileChecksumCommandArguments> {
public:
    FileChecksumCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const FileChecksumCommandArguments& record) override;
};

// The upper-case hexadecimal digest of the whole file.
std::string CalculateFileChecksum(const std::string& path, int32_t hasherType);

#pragma once

#include <string>

#include "app/cli/Command.h"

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

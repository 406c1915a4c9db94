#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

struct GenerateOfflineStorageCommandArguments {
    std::string account;
    std::string password;
    std::string path;
    uint32_t retryCount = 5;
    uint64_t threadCount = 1;
    bool legacyMode = false;
};

// "seed.download": copies one account's backup data from the cloud into a
// local offline seed folder, resuming an unfinished download.
class GenerateOfflineStorageCommand
    : public CommandLine::Command<GenerateOfflineStorageCommandArguments> {
public:
    GenerateOfflineStorageCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const GenerateOfflineStorageCommandArguments& record) override;
};

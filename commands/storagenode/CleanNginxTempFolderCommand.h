#pragma once

#include <string>

#include "cli/Command.h"

struct CleanNginxTempFolderCommandArguments {
    std::string nginxConfigPath;
    bool clearAll = false;
};

// "nginx.temp-folder.clean": removes old request-body files from the
// client-body temporary folder named in nginx.conf.
class CleanNginxTempFolderCommand
    : public CommandLine::Command<CleanNginxTempFolderCommandArguments> {
public:
    CleanNginxTempFolderCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CleanNginxTempFolderCommandArguments& record) override;
};

// Throws Exception 105 naming the argument when its value is empty.
void CheckArgumentNotEmpty(const std::string& name, const std::string& value);

#pragma once

#include <string>

#include "cli/Command.h"

struct MakeExtraCabinetsObsoleteCommandArguments {
    std::string storagePath;
    std::string obsoleteCabinetsPath;
    std::string server;
    std::string partner;
    std::string user;
    std::string password;
};

// "extra-cabinets.make-obsolete": moves every cabinet file that its device's
// cabinets table does not hold into the obsolete-cabinets folder.
class MakeExtraCabinetsObsoleteCommand
    : public CommandLine::Command<MakeExtraCabinetsObsoleteCommandArguments> {
public:
    MakeExtraCabinetsObsoleteCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const MakeExtraCabinetsObsoleteCommandArguments& record) override;
};

// Both paths are texts as given; "/" and "\" count as the same character.
bool IsSamePathText(const std::string& a, const std::string& b);
// The parent folder of a path text (drive colons and root separators kept).
std::string ParentPathText(const std::string& path);

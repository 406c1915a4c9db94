#pragma once

#include <string>

#include "app/cli/Command.h"

namespace cloud {

struct MigrateContactPersonsCommandArguments {
    std::string path;
    std::string serverUri;
};

// "cloud.contact-persons.migrate": moves every partner's contact persons
// from the CodeBase table into the SQL user table.
class MigrateContactPersonsCommand
    : public CommandLine::Command<MigrateContactPersonsCommandArguments> {
public:
    MigrateContactPersonsCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const MigrateContactPersonsCommandArguments& record) override;
};

}  // namespace cloud

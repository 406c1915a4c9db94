#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace cloud {

struct MigrateContactPersonsCommandArguments {
    std::string path;
    std::string serverUri;
};

// "cloud.contact-persons.migrate": moves every partner's contact persons
// from the CodeBase table into the SQL user table.
// The addresses of a contact's e-mail field: trimmed, split at every run of
// blanks, commas and semicolons (a separator at either end gives an empty
// piece); none for a blank field.
std::vector<std::string> SplitContactAddresses(const std::string& field);
// At most 50 characters and of the accepted e-mail form.
bool IsValidContactAddress(const std::string& address);

class MigrateContactPersonsCommand
    : public CommandLine::Command<MigrateContactPersonsCommandArguments> {
public:
    MigrateContactPersonsCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const MigrateContactPersonsCommandArguments& record) override;
};

}  // namespace cloud

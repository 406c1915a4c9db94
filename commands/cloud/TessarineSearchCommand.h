#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

namespace Tessarine {

struct SearchCommandArguments {
    std::string uri;
    std::string user;
    std::string password;
    std::string company;
    std::string email;
    std::string firstName;
    std::string lastName;
    int32_t page = 0;
    int32_t pageSize = 0;
};

// "tessarine.search": looks customers up in the outside customer-record
// service, one page at a time.
class SearchCommand : public CommandLine::Command<SearchCommandArguments> {
public:
    SearchCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const SearchCommandArguments& record) override;
};

// Help text of the service address argument of both customer-record commands.
std::string ServerUriHelpText();

}  // namespace Tessarine

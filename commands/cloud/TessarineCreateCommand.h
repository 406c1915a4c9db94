/*
 * Declares the argument record and the command that create one customer, with a single contact, in
 * the outside customer-record service; the constructor registers these fields as options and
 * Execute receives them filled in.
 */
#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

namespace Tessarine {

// Both numeric type fields hold 0 until parsing assigns them.
struct CreateCommandArguments {
    std::string uri;
    std::string user;
    std::string password;
    int32_t contactType = 0;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string address;
    std::string city;
    std::string country;
    std::string zipCode;
    std::string telephone;
    std::string company;
    std::string culture;
    int32_t customerType = 0;
    std::string contactUsername;
    std::string contactPassword;
};

// "tessarine.create": creates a customer with one contact in the outside
// customer-record service.
class CreateCommand : public CommandLine::Command<CreateCommandArguments> {
public:
    CreateCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CreateCommandArguments& record) override;
};

}  // namespace Tessarine

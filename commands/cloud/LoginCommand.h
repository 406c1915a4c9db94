#pragma once

#include <string>

#include "cli/Command.h"
#include "core/logging/OptionalValue.h"

namespace cloud {

// Each text is marked as given also when its value is empty.
struct LoginCommandArguments {
    OptionalValue<std::string> snPrivateConfigPath;
    OptionalValue<std::string> server;
    OptionalValue<std::string> httpUser;
    OptionalValue<std::string> httpPassword;
    OptionalValue<std::string> partner;
    OptionalValue<std::string> user;
    OptionalValue<std::string> password;
    OptionalValue<std::string> visa;
    bool printVisa = false;
};

// "cloud": sets the values with which the later cloud commands of the same
// command line connect to the management service, and logs in once.
class LoginCommand : public CommandLine::Command<LoginCommandArguments> {
public:
    LoginCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const LoginCommandArguments& record) override;
};

}  // namespace cloud

#pragma once

#include <string>

#include "app/cli/Command.h"

namespace cloud {

struct UserPasswordEncryptArguments {
    std::string serverUri;
};

// "cloud.user.password.encrypt": rewrites every stored user password of a
// MySQL management database in encrypted form.
class UserPasswordEncrypt : public CommandLine::Command<UserPasswordEncryptArguments> {
public:
    UserPasswordEncrypt();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const UserPasswordEncryptArguments& record) override;
};

}  // namespace cloud

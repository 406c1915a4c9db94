#pragma once

#include <string>

#include "cli/Command.h"
#include "persistency/sql/UserPersistencySql.h"

namespace cloud {

struct UserPasswordEncryptArguments {
    std::string serverUri;
};

// "cloud.user.password.encrypt": rewrites every stored user password of a
// MySQL management database in encrypted form; a password that is
// enciphered already is left as it is.
// What a user row's stored password text is, told by its digest.
enum class StoredPasswordForm { Plain, Enciphered, Unknown };
StoredPasswordForm ClassifyStoredPassword(const StoredPasswordInfo& row, const std::string& keyText);

class UserPasswordEncrypt : public CommandLine::Command<UserPasswordEncryptArguments> {
public:
    UserPasswordEncrypt();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const UserPasswordEncryptArguments& record) override;
};

}  // namespace cloud

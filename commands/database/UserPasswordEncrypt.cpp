#include "commands/database/UserPasswordEncrypt.h"

namespace cloud {

UserPasswordEncrypt::UserPasswordEncrypt() {
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &UserPasswordEncryptArguments::serverUri)
        .ValueName("<STRING>")
        .Description("SQL server URI.");
}

std::string UserPasswordEncrypt::Description(bool) const {
    return "Encrypt plain user passwords in mysql.";
}

void UserPasswordEncrypt::Execute(bool, const UserPasswordEncryptArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud

#include "commands/cloud/LoginCommand.h"

#include "app/cli/Dispatcher.h"
#include "app/cli/Exceptions.h"
#include "commands/cloud/CloudConverters.h"

namespace cloud {

namespace {

using Member = OptionalValue<std::string> LoginCommandArguments::*;
using CloudConverters::ConvertOptionalText;
using CloudConverters::ConvertUnscrambledOptionalText;

CommandLine::Arguments::ArgumentInfo& AddText(CommandLine::Arguments& arguments, const char* name,
                                              Member member,
                                              CommandLine::Converter<OptionalValue<std::string>>
                                                  converter,
                                              const char* valueName, const char* description) {
    return CommandLine::AddMemberArgument<LoginCommandArguments, OptionalValue<std::string>>(
               arguments, name, member, converter)
        .ValueName(valueName)
        .Optional()
        .Description(description);
}

// The login values come from exactly one source: the storage node's private
// configuration, a visa, or partner credentials.
void CheckCombination(const LoginCommandArguments& record) {
    const bool config = record.snPrivateConfigPath.IsPresent();
    const bool visa = record.visa.IsPresent();
    const bool anyCredential =
        record.partner.IsPresent() || record.user.IsPresent() || record.password.IsPresent();
    const bool allCredentials =
        record.partner.IsPresent() && record.user.IsPresent() && record.password.IsPresent();
    const bool anyConnection = record.server.IsPresent() || record.httpUser.IsPresent() ||
                               record.httpPassword.IsPresent();

    const bool fromConfig = config && !visa && !anyCredential && !anyConnection;
    const bool fromVisa = visa && !config && !anyCredential;
    const bool fromCredentials = allCredentials && !config && !visa;
    if (fromConfig || fromVisa || fromCredentials) {
        return;
    }
    using CommandLine::QuoteArgumentName;
    throw CommandLine::Exception(
        "You should specify either " + QuoteArgumentName("visa") + " or " +
            QuoteArgumentName("sn-private-config-path") + " or " + QuoteArgumentName("partner") +
            ", " + QuoteArgumentName("user") + " and " + QuoteArgumentName("password") + ".",
        1);
}

}  // namespace

LoginCommand::LoginCommand() {
    AddText(m_arguments, "sn-private-config-path", &LoginCommandArguments::snPrivateConfigPath,
            &ConvertOptionalText, "<PATH>", "Storage node config file.")
        .Hidden();
    AddText(m_arguments, "server", &LoginCommandArguments::server, &ConvertOptionalText, "<URL>",
            "Cloud management server address. Default is branding-specific.");
    AddText(m_arguments, "http-user", &LoginCommandArguments::httpUser,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Username to use for HTTP authentication. Default is branding-specific.");
    AddText(m_arguments, "http-password", &LoginCommandArguments::httpPassword,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Password to use for HTTP authentication. Default is branding-specific.")
        .Secret();
    AddText(m_arguments, "partner", &LoginCommandArguments::partner,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Partner name to use to connect to cloud.");
    AddText(m_arguments, "user", &LoginCommandArguments::user, &ConvertUnscrambledOptionalText,
            "<STRING>", "Username to use to connect to cloud.");
    AddText(m_arguments, "password", &LoginCommandArguments::password,
            &ConvertUnscrambledOptionalText, "<STRING>", "Password to use to connect to cloud.")
        .Secret();
    AddText(m_arguments, "visa", &LoginCommandArguments::visa, &ConvertOptionalText, "<STRING>",
            "Initial visa to use to perform cloud operations.");
    CommandLine::AddFlagArgument(m_arguments, "print-visa", &LoginCommandArguments::printVisa)
        .Optional()
        .Description("Print issued visa.");
}

std::string LoginCommand::Description(bool detailed) const {
    std::string text = "Setup connection to cloud.";
    if (detailed) {
        text +=
            "\n\nThis command allows you to modify default values used to connect to cloud. "
            "Unless you want to obtain visa, using this command alone doesn't make sense, it "
            "should always precede other commands in the same command line invocation.";
    }
    return text;
}

void LoginCommand::Execute(bool, const LoginCommandArguments& record) {
    CheckCombination(record);
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud

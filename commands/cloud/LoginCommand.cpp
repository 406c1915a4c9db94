/*
 * Implements the "cloud" command. It first checks that the login values come from a single source,
 * then builds a ManagementLoginRecord from the arguments or from the storage node's private
 * configuration. It installs the record with SetManagementLoginRecord and then opens a SOAP
 * session with it. With print-visa set, the session's current visa goes to standard output.
 */
#include "commands/cloud/LoginCommand.h"

#include <iostream>

#include "base/Exception.h"
#include "cli/Dispatcher.h"
#include "cli/Exceptions.h"
#include "service/session/ManagementSessionOpener.h"
#include "commands/cloud/CloudConverters.h"
#include "core/config/IniFile.h"
#include "core/util/Scrambler.h"

namespace cloud {

namespace {

using Member = OptionalValue<std::string> LoginCommandArguments::*;
using CloudConverters::ConvertOptionalText;
using CloudConverters::ConvertUnscrambledOptionalText;

// Registers an optional text argument that fills one OptionalValue member through the given
// converter; callers chain Hidden or Secret onto the returned entry.
CommandLine::Arguments::ArgumentInfo& AddLoginText(CommandLine::Arguments& arguments, const char* name,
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

    // The sources exclude each other. The configuration path also excludes server and HTTP
    // options, while a visa or full credentials may come with them. For example, visa plus server
    // passes, partner and user without a password fails, and config path plus server fails. A
    // value counts as given even when it is empty, and print-visa is not checked.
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

// The static empty string keeps the returned reference valid for an absent value, so absent and
// empty both read as "".
const std::string& LoginText(const OptionalValue<std::string>& value) {
    static const std::string empty;
    return value.IsPresent() ? value.Value() : empty;
}

// The storage node's private configuration keeps its values under template
// placeholder names in URL-encoded form.
std::string PlaceholderKey(const std::string& name) { return "%40%40" + name + "%40%40"; }

// Address, partner, user and password from the private configuration; the
// HTTP credentials stay with the branding defaults. The values are never
// logged: they are the node's secrets.
void ReadPrivateConfiguration(const std::string& path, ManagementLoginRecord& login) {
    IniFile file(path);
    // A file that does not load fails with 105 before any value in login is set.
    if (!file.Load()) {
        throw SpecificException<105>("Failed to read file: " + path);
    }
    const std::string section = "General";
    login.serverAddress =
        "https://" + file.GetValue(section, PlaceholderKey("MAN_SERV_ADDRESS"), std::string());
    // The three credentials go through UnscrambleValue; the server address is used as read.
    login.partner = UnscrambleValue(file.GetValue(section, PlaceholderKey("PARTNER_NAME"), std::string()), nullptr);
    login.user =
        UnscrambleValue(file.GetValue(section, PlaceholderKey("PARTNER_USER_NAME"), std::string()), nullptr);
    login.password =
        UnscrambleValue(file.GetValue(section, PlaceholderKey("PARTNER_USER_PASSWORD"), std::string()), nullptr);
}

}  // namespace

// All eight texts are optional, because CheckCombination decides which must appear together.
// Server, visa and the config path are converted with ConvertOptionalText, and the other five with
// ConvertUnscrambledOptionalText.
LoginCommand::LoginCommand() {
    AddLoginText(m_arguments, "sn-private-config-path", &LoginCommandArguments::snPrivateConfigPath,
            &ConvertOptionalText, "<PATH>", "Storage node config file.")
        .Hidden();
    AddLoginText(m_arguments, "server", &LoginCommandArguments::server, &ConvertOptionalText, "<URL>",
            "Cloud management server address. Default is branding-specific.");
    AddLoginText(m_arguments, "http-user", &LoginCommandArguments::httpUser,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Username to use for HTTP authentication. Default is branding-specific.");
    AddLoginText(m_arguments, "http-password", &LoginCommandArguments::httpPassword,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Password to use for HTTP authentication. Default is branding-specific.")
        .Secret();
    AddLoginText(m_arguments, "partner", &LoginCommandArguments::partner,
            &ConvertUnscrambledOptionalText, "<STRING>",
            "Partner name to use to connect to cloud.");
    AddLoginText(m_arguments, "user", &LoginCommandArguments::user, &ConvertUnscrambledOptionalText,
            "<STRING>", "Username to use to connect to cloud.");
    AddLoginText(m_arguments, "password", &LoginCommandArguments::password,
            &ConvertUnscrambledOptionalText, "<STRING>", "Password to use to connect to cloud.")
        .Secret();
    AddLoginText(m_arguments, "visa", &LoginCommandArguments::visa, &ConvertOptionalText, "<STRING>",
            "Initial visa to use to perform cloud operations.")
        .Secret();  // a visa logs in like the password it was issued for
    CommandLine::AddFlagArgument(m_arguments, "print-visa", &LoginCommandArguments::printVisa)
        .Optional()
        .Description("Print issued visa.");
}

// Only the detailed form adds the paragraph on where the command belongs in a command line.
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
    // Checked before anything is set, so a bad combination neither changes the login record nor
    // opens a session.
    CheckCombination(record);
    ManagementLoginRecord login;
    // An omitted server stays unset, so that the branding default applies
    // as the help text promises; an empty address would reach no node.
    if (record.server.IsPresent()) login.serverAddress = record.server.Value();
    // Absent credentials become empty strings; with a config path they are absent and are then
    // replaced by the file's values.
    login.partner = LoginText(record.partner);
    login.user = LoginText(record.user);
    login.password = LoginText(record.password);
    if (record.snPrivateConfigPath.IsPresent()) {
        // Read after the record's values, so the file's address and credentials replace them;
        // CheckCombination has already ruled out a server or credentials given alongside the path.
        ReadPrivateConfiguration(record.snPrivateConfigPath.Value(), login);
    }
    login.httpUser = record.httpUser;
    login.httpPassword = record.httpPassword;
    login.visa = record.visa;
    // Installed before the session is opened, so that the log-in below uses these values.
    SetManagementLoginRecord(login);

    // The log-in happens here even without print-visa, so wrong values make this command fail.
    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    if (record.printVisa) {
        // The visa printed is the one the session holds after the log-in.
        std::cout << holder->GetSession().GetCurrentVisa() << '\n' << std::flush;
    }
}

}  // namespace cloud

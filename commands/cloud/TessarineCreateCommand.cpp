#include "commands/cloud/TessarineCreateCommand.h"

#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/TessarineSearchCommand.h"

namespace Tessarine {

namespace {

CommandLine::Arguments::ArgumentInfo& AddText(CommandLine::Arguments& arguments, const char* name,
                                              std::string CreateCommandArguments::*member,
                                              const char* valueName, const char* description) {
    return CommandLine::AddStringArgument(arguments, name, member)
        .ValueName(valueName)
        .Description(description);
}

CommandLine::Arguments::ArgumentInfo& AddNumber(CommandLine::Arguments& arguments, const char* name,
                                                int32_t CreateCommandArguments::*member,
                                                const char* description) {
    return CommandLine::AddMemberArgument<CreateCommandArguments, int32_t>(
               arguments, name, member, &CloudConverters::ConvertInt32)
        .ValueName("<ENUM>")
        .Description(description);
}

}  // namespace

CreateCommand::CreateCommand() {
    CommandLine::AddStringArgument(m_arguments, "I", &CreateCommandArguments::uri)
        .ValueName("<URL>")
        .description = [] { return ServerUriHelpText(); };
    AddText(m_arguments, "U", &CreateCommandArguments::user, "<STRING>",
            "Username to login on server");
    AddText(m_arguments, "P", &CreateCommandArguments::password, "<STRING>",
            "Password to login on server");
    AddNumber(m_arguments, "contact", &CreateCommandArguments::contactType,
              "Contact type: [Billing:1, Renewals:200112, Support:200122]");
    AddText(m_arguments, "fname", &CreateCommandArguments::firstName, "<STRING>", "First name");
    AddText(m_arguments, "lname", &CreateCommandArguments::lastName, "<STRING>", "Last name");
    AddText(m_arguments, "email", &CreateCommandArguments::email, "<STRING>", "E-mail");
    AddText(m_arguments, "addr", &CreateCommandArguments::address, "<STRING>", "Address (street)");
    AddText(m_arguments, "city", &CreateCommandArguments::city, "<STRING>", "City");
    AddText(m_arguments, "country", &CreateCommandArguments::country, "<STRING>", "Country");
    AddText(m_arguments, "zip", &CreateCommandArguments::zipCode, "<STRING>", "ZIP code");
    AddText(m_arguments, "tel", &CreateCommandArguments::telephone, "<PHONE>", "Telephone")
        .Optional();
    AddText(m_arguments, "company", &CreateCommandArguments::company, "<STRING>", "Company name");
    AddText(m_arguments, "culture", &CreateCommandArguments::culture, "<STRING>",
            "Culture code (e.g. en, us, by)")
        .Optional();
    AddNumber(m_arguments, "customer", &CreateCommandArguments::customerType,
              "Contact type: [EndUser:100, Reseller:200, Distributor:300]");
    AddText(m_arguments, "username", &CreateCommandArguments::contactUsername, "<STRING>",
            "Contact username to log in with");
    AddText(m_arguments, "password", &CreateCommandArguments::contactPassword, "<ENUM>",
            "Contact password to log in with")
        .Secret();
}

std::string CreateCommand::Description(bool detailed) const {
    return detailed ? "Create new customer with some contact credentials"
                    : "Create customer in Ostrel";
}

void CreateCommand::Execute(bool, const CreateCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace Tessarine

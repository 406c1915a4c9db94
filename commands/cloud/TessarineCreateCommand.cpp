#include "commands/cloud/TessarineCreateCommand.h"

#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/TessarineSearchCommand.h"

namespace Tessarine {

using Record = CreateCommandArguments;

namespace {

CommandLine::Arguments::ArgumentInfo& AddText(CommandLine::Arguments& arguments, const char* name,
                                              std::string Record::*member, const char* valueName,
                                              const char* description) {
    return CommandLine::AddStringArgument(arguments, name, member)
        .ValueName(valueName)
        .Description(description);
}

CommandLine::Arguments::ArgumentInfo& AddNumber(CommandLine::Arguments& arguments,
                                                const char* name, int32_t Record::*member,
                                                const char* description) {
    return CommandLine::AddMemberArgument<Record, int32_t>(arguments, name, member,
                                                           &CloudConverters::ConvertInt32)
        .ValueName("<ENUM>")
        .Description(description);
}

}  // namespace

CreateCommand::CreateCommand() {
    CommandLine::AddStringArgument(m_arguments, "I", &Record::uri)
        .ValueName("<URL>")
        .description = [] { return ServerUriHelpText(); };
    AddText(m_arguments, "U", &Record::user, "<STRING>", "Username to login on server");
    AddText(m_arguments, "P", &Record::password, "<STRING>", "Password to login on server");
    AddNumber(m_arguments, "contact", &Record::contactType,
              "Contact type: [Billing:1, Renewals:200112, Support:200122]");
    AddText(m_arguments, "fname", &Record::firstName, "<STRING>", "First name");
    AddText(m_arguments, "lname", &Record::lastName, "<STRING>", "Last name");
    AddText(m_arguments, "email", &Record::email, "<STRING>", "E-mail");
    AddText(m_arguments, "addr", &Record::address, "<STRING>", "Address (street)");
    AddText(m_arguments, "city", &Record::city, "<STRING>", "City");
    AddText(m_arguments, "country", &Record::country, "<STRING>", "Country");
    AddText(m_arguments, "zip", &Record::zipCode, "<STRING>", "ZIP code");
    AddText(m_arguments, "tel", &Record::telephone, "<PHONE>", "Telephone").Optional();
    AddText(m_arguments, "company", &Record::company, "<STRING>", "Company name");
    AddText(m_arguments, "culture", &Record::culture, "<STRING>", "Culture code (e.g. en, us, by)")
        .Optional();
    AddNumber(m_arguments, "customer", &Record::customerType,
              "Contact type: [EndUser:100, Reseller:200, Distributor:300]");
    AddText(m_arguments, "username", &Record::contactUsername, "<STRING>",
            "Contact username to log in with");
    AddText(m_arguments, "password", &Record::contactPassword, "<ENUM>",
            "Contact password to log in with");
}

std::string CreateCommand::Description(bool detailed) const {
    return detailed ? "Create new customer with some contact credentials"
                    : "Create customer in Ostrel";
}

void CreateCommand::Execute(bool, const Record&) { CommandLine::ThrowCommandNotAvailable(); }

}  // namespace Tessarine

#include "commands/cloud/TessarineSearchCommand.h"

#include "commands/cloud/CloudConverters.h"

namespace Tessarine {

using Record = SearchCommandArguments;

std::string ServerUriHelpText() {
    // The service's endpoints are not ours to fix; these name their form.
    return "Server URI\n"
           "\tTest: http://<test-host>/connect/xmlrpc.ashx\n"
           "\tProduction: https://<production-host>/xmlrpc.ashx";
}

SearchCommand::SearchCommand() {
    CommandLine::AddStringArgument(m_arguments, "I", &Record::uri)
        .ValueName("<URI>")
        .description = [] { return ServerUriHelpText(); };
    CommandLine::AddStringArgument(m_arguments, "U", &Record::user)
        .ValueName("<STRING>")
        .Description("Username to login on server");
    CommandLine::AddStringArgument(m_arguments, "P", &Record::password)
        .ValueName("<STRING>")
        .Description("Password to login on server");
    CommandLine::AddStringArgument(m_arguments, "company", &Record::company)
        .ValueName("<STRING>")
        .Optional()
        .Description("Company name to search against");
    CommandLine::AddStringArgument(m_arguments, "email", &Record::email)
        .ValueName("<STRING>")
        .Optional()
        .Description("E-mail to search against");
    CommandLine::AddStringArgument(m_arguments, "fname", &Record::firstName)
        .ValueName("<STRING>")
        .Optional()
        .Description("First name to search against");
    CommandLine::AddStringArgument(m_arguments, "lname", &Record::lastName)
        .ValueName("<STRING>")
        .Optional()
        .Description("Last name to search against");
    CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, "page", &Record::page,
                                                    &CloudConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Page number (starts from 1)");
    CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, "psize", &Record::pageSize,
                                                    &CloudConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Page size (1..50)");
}

std::string SearchCommand::Description(bool detailed) const {
    return detailed ? "Search records using different search fields in Ostrel via their API"
                    : "Search for customer in Ostrel";
}

void SearchCommand::Execute(bool, const Record&) { CommandLine::ThrowCommandNotAvailable(); }

}  // namespace Tessarine

/*
 * Implements the customer search command. The constructor registers the command-line options, and
 * Execute turns them into a paged search request. It sends the request through a client built from
 * the service address, the login and the published branding identity, then prints the returned
 * code, message and every customer. With the human-readable flag set, the arguments are echoed
 * first with the password masked.
 */
#include "commands/cloud/TessarineSearchCommand.h"

#include <iostream>

#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/TessarineCustomerPrinter.h"
#include "core/config/PublishedIdentity.h"
#include "service/customers/HttpCustomerService.h"

namespace Tessarine {

std::string ServerUriHelpText() {
    // The service's endpoints are not ours to fix; these name their form.
    return "Server URI\n"
           "\tTest: http://<test-host>/connect/xmlrpc.ashx\n"
           "\tProduction: https://<production-host>/xmlrpc.ashx";
}

SearchCommand::SearchCommand() {
    // The help text is given as a function rather than a fixed string, so it is built each time
    // the description is asked for.
    CommandLine::AddStringArgument(m_arguments, "I", &SearchCommandArguments::uri)
        .ValueName("<URI>")
        .description = [] { return ServerUriHelpText(); };
    CommandLine::AddStringArgument(m_arguments, "U", &SearchCommandArguments::user)
        .ValueName("<STRING>")
        .Description("Username to login on server");
    CommandLine::AddStringArgument(m_arguments, "P", &SearchCommandArguments::password)
        .ValueName("<STRING>")
        .Description("Password to login on server");
    // The four search fields are optional; one left out stays an empty string and is copied into
    // the request as it is.
    CommandLine::AddStringArgument(m_arguments, "company", &SearchCommandArguments::company)
        .ValueName("<STRING>")
        .Optional()
        .Description("Company name to search against");
    CommandLine::AddStringArgument(m_arguments, "email", &SearchCommandArguments::email)
        .ValueName("<STRING>")
        .Optional()
        .Description("E-mail to search against");
    CommandLine::AddStringArgument(m_arguments, "fname", &SearchCommandArguments::firstName)
        .ValueName("<STRING>")
        .Optional()
        .Description("First name to search against");
    CommandLine::AddStringArgument(m_arguments, "lname", &SearchCommandArguments::lastName)
        .ValueName("<STRING>")
        .Optional()
        .Description("Last name to search against");
    // page and psize carry no Optional mark, unlike the search fields, and are parsed as 32-bit
    // integers by the shared converter. The ranges in their help text are not checked here, and
    // the values reach the service unchanged.
    CommandLine::AddMemberArgument<SearchCommandArguments, int32_t>(
        m_arguments, "page", &SearchCommandArguments::page, &CloudConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Page number (starts from 1)");
    CommandLine::AddMemberArgument<SearchCommandArguments, int32_t>(
        m_arguments, "psize", &SearchCommandArguments::pageSize, &CloudConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Page size (1..50)");
}

std::string SearchCommand::Description(bool detailed) const {
    return detailed ? "Search records using different search fields in Ostrel via their API"
                    : "Search for customer in Ostrel";
}

void SearchCommand::Execute(bool humanReadable, const SearchCommandArguments& record) {
    std::ostream& out = std::cout;
    if (humanReadable) {
        // The password is the service account's: never shown.
        out << "[ARGS]\n"
            << "(!) URI:  '" << record.uri << "'\n"
            << "(!) USER: '" << record.user << "'\n"
            << "(!) PASS: '***'\n"
            << "company:  '" << record.company << "'\n"
            << "email:    '" << record.email << "'\n"
            << "fname:    '" << record.firstName << "'\n"
            << "lname:    '" << record.lastName << "'\n"
            << "page:      " << record.page << '\n'
            << "page size: " << record.pageSize << "\n\n"
            << std::flush;
    }
    CustomerSearchRequest request;
    request.firstName = record.firstName;
    request.lastName = record.lastName;
    request.company = record.company;
    request.email = record.email;
    // Paging is passed through unchanged; for example, --page 2 --psize 20 sends paging {2, 20}.
    request.paging = CustomerSearchPaging{record.page, record.pageSize};
    request.options = CustomerSearchOptions{false, false};
    // The client is built on each call from the parsed address and login, so nothing is kept
    // between runs.
    TessarineClient client(record.uri, record.user, record.password, GetPublishedBrandingIdentityPair());
    const CustomerSearchResponse response = client.SearchCustomers(request);
    // The return block is printed whether or not items came back; with none, only the header lines
    // appear.
    out << "[RET]\n"
        << "* rcode: " << response.code << '\n'
        << "* rmessage: '" << response.message << "'\n"
        << "* items: \n";
    for (const Customer& customer : response.items) PrintCustomer(out, customer);
    out << std::flush;
}

}  // namespace Tessarine

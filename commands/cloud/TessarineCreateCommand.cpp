/*
 * Creates one customer with one contact through the Tessarine customer service. The constructor
 * registers the server URI, the server login, and the contact and customer arguments. Execute
 * optionally echoes them with both passwords masked, then builds a CreateCustomerRequest holding
 * that single customer. It sends the request with a TessarineClient and prints the returned code,
 * message, new customer id and any similar customers.
 */
#include "commands/cloud/TessarineCreateCommand.h"

#include <iostream>

#include "commands/cloud/CloudConverters.h"
#include "commands/cloud/TessarineCustomerPrinter.h"
#include "commands/cloud/TessarineSearchCommand.h"
#include "core/config/PublishedIdentity.h"
#include "service/customers/HttpCustomerService.h"

namespace Tessarine {

namespace {

// Registers a required text argument with the given value name and help text; callers may chain
// Optional onto it.
CommandLine::Arguments::ArgumentInfo& AddText(CommandLine::Arguments& arguments, const char* name,
                                              std::string CreateCommandArguments::*member,
                                              const char* valueName, const char* description) {
    return CommandLine::AddStringArgument(arguments, name, member)
        .ValueName(valueName)
        .Description(description);
}

// Number arguments are read through CloudConverters::ConvertInt32 and shown as "<ENUM>"; the help
// text lists the codes.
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
    // The help text of "I" comes from ServerUriHelpText whenever it is needed; it is not fixed
    // here.
    CommandLine::AddStringArgument(m_arguments, "I", &CreateCommandArguments::uri)
        .ValueName("<URL>")
        .description = [] { return ServerUriHelpText(); };
    AddText(m_arguments, "U", &CreateCommandArguments::user, "<STRING>",
            "Username to login on server");
    // "P" is the password for the server login, distinct from "password", which becomes the new
    // contact's password.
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
    // Telephone and culture are the only optional arguments of this command.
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

void CreateCommand::Execute(bool humanReadable, const CreateCommandArguments& record) {
    std::ostream& out = std::cout;
    // The echo is printed only when humanReadable is set; the [RET] block below is printed in
    // either mode.
    if (humanReadable) {
        // Both passwords are secrets: never shown.
        out << "[ARGS]\n"
            << "(!) URI:          '" << record.uri << "'\n"
            << "(!) LOGIN:        '" << record.user << "'\n"
            << "(!) PASS:         '***'\n"
            << "ContactTypeId:     " << record.contactType << '\n'
            << "FirstName:        '" << record.firstName << "'\n"
            << "LastName:         '" << record.lastName << "'\n"
            << "Email:            '" << record.email << "'\n"
            << "Address:          '" << record.address << "'\n"
            << "City:             '" << record.city << "'\n"
            << "Country:          '" << record.country << "'\n"
            << "ZipCode:          '" << record.zipCode << "'\n"
            << "Telephone:        '" << record.telephone << "'\n"
            << "Company:          '" << record.company << "'\n"
            << "Culture:          '" << record.culture << "'\n"
            << "CustomerTypeId:    " << record.customerType << '\n'
            << "Contact Username: '" << record.contactUsername << "'\n"
            << "Contact Password: '***'\n\n"
            << std::flush;
    }
    // An empty required value fails here, before anything is sent.
    Customer::Contact contact;
    // The numeric contact type is passed as given, for example 200122 for support as the help text
    // lists it.
    contact.contactTypeId = record.contactType;
    contact.firstName = record.firstName;
    contact.lastName = record.lastName;
    contact.email = record.email;
    contact.address1 = record.address;
    contact.city = record.city;
    contact.country = record.country;
    contact.zipCode = record.zipCode;
    contact.telephone = record.telephone;
    contact.username = record.contactUsername;
    contact.password = record.contactPassword;
    Customer customer;
    customer.company = record.company;
    customer.culture = record.culture;
    customer.customerTypeId = record.customerType;
    // The new customer is sent enabled and with no account manager set.
    customer.enabled = true;
    customer.accountManagerId = OptionalValue<int32_t>();
    customer.contacts.push_back(contact);
    CreateCustomerRequest request;
    request.customers.push_back(customer);
    request.options = CreateCustomerOptions{true, false};

    TessarineClient client(record.uri, record.user, record.password, GetPublishedBrandingIdentityPair());
    // The request is sent only after the echo, so the arguments are shown even when the call
    // fails.
    const CreateCustomerResponse response = client.CreateCustomer(request);
    out << "[RET]\n"
        << "* rcode: " << response.code << '\n'
        << "* rmessage: '" << response.message << "'\n"
        << "* NEW CUSTOMER ID: " << response.customerId << '\n'
        << "* Similar customers: \n";
    // Each similar customer is written through PrintCustomer below the header line; an empty list
    // leaves only the header.
    for (const Customer& customer : response.similarCustomers) PrintCustomer(out, customer);
    out << std::flush;
}

}  // namespace Tessarine

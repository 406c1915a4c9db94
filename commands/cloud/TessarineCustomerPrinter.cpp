/*
 * Writes a customer record as indented label and value lines: the customer's own fields come
 * first, then one nested block for each of its contacts. Optional text fields go through one
 * helper that prints an absent value as empty, while required fields are read with Get and printed
 * as they are. The search and create commands share this layout.
 */
#include "commands/cloud/TessarineCustomerPrinter.h"

namespace Tessarine {

namespace {

// An absent value and a present empty string print the same way, as nothing after the label.
std::string PrintableText(const OptionalValue<std::string>& value) {
    return value.IsPresent() ? value.Value() : std::string();
}

// Contact lines sit two columns deeper than customer lines so the output reads as nested blocks;
// the fields at the end are printed without any presence check.
void PrintContact(std::ostream& out, const Customer::Contact& contact) {
    out << "        [contact]\n";
    out << "          ContactTypeId:    " << contact.contactTypeId << '\n';
    out << "          FirstName:        " << contact.firstName.Get() << '\n';
    out << "          LastName:         " << contact.lastName.Get() << '\n';
    out << "          Email:            " << contact.email.Get() << '\n';
    out << "          AlternateEmail:   " << PrintableText(contact.alternateEmail) << '\n';
    out << "          Address1:         " << contact.address1.Get() << '\n';
    out << "          Address2:         " << PrintableText(contact.address2) << '\n';
    out << "          Address3:         " << PrintableText(contact.address3) << '\n';
    out << "          City:             " << contact.city.Get() << '\n';
    out << "          Country:          " << contact.country.Get() << '\n';
    out << "          State:            " << PrintableText(contact.state) << '\n';
    out << "          ZipCode:          " << contact.zipCode.Get() << '\n';
    out << "          Telephone:        " << PrintableText(contact.telephone) << '\n';
    out << "          Fax:              " << PrintableText(contact.fax) << '\n';
    out << "          Username:         " << PrintableText(contact.username) << '\n';
    out << "          ContactId:        " << contact.contactId << '\n';
    out << "          ContactTypeCode:  " << contact.contactTypeCode << '\n';
    out << "          CustomerId:       " << contact.customerId << '\n';
    out << "          CountryIso2:      " << contact.countryIso2 << '\n';
    out << "          CreatedBy:        " << contact.createdBy << '\n';
    out << "          CreatedOn:        " << contact.createdOn << '\n';
    out << "          LastModifiedOn:   " << contact.lastModifiedOn << '\n';
    out << "          LastLoginOn:      " << contact.lastLoginOn << '\n';
    out << "          FailedLoginCount: " << contact.failedLoginCount << '\n';
}

}  // namespace

// Each customer opens with an [item] marker so several customers in one stream stay apart.
void PrintCustomer(std::ostream& out, const Customer& customer) {
    out << "    [item]\n";
    out << "      Company:          " << customer.company.Get() << '\n';
    out << "      Culture:          " << PrintableText(customer.culture) << '\n';
    out << "      CustomerTypeId:   " << customer.customerTypeId << '\n';
    // Enabled prints 1 only when it is present and true; absent and false both print 0.
    out << "      Enabled:          " << (customer.enabled.IsPresent() && customer.enabled.Value() ? 1 : 0) << '\n';
    // An absent account manager prints 0, the same as an id of 0.
    out << "      AccountManagerId: " << (customer.accountManagerId.IsPresent() ? customer.accountManagerId.Value() : 0)
        << '\n';
    out << "      ClientUniqueId:   " << PrintableText(customer.clientUniqueId) << '\n';
    out << "      Notes:            " << PrintableText(customer.notes) << '\n';
    out << "      CustomerId:       " << customer.customerId << '\n';
    out << "      CustomerTypeName: " << customer.customerTypeName << '\n';
    out << "      Flags:            " << customer.flags << '\n';
    out << "      CreatedBy:        " << customer.createdBy << '\n';
    out << "      CreatedOn:        " << customer.createdOn << '\n';
    out << "      LastModifiedOn:   " << customer.lastModifiedOn << '\n';
    out << "      PrimaryContactId: " << customer.primaryContactId << '\n';
    // The Contacts label is printed even when there are no contacts, followed by one block per
    // contact in the record's order.
    out << "      Contacts:\n";
    for (const Customer::Contact& contact : customer.contacts) PrintContact(out, contact);
}

}  // namespace Tessarine

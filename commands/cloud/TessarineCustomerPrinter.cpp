#include "commands/cloud/TessarineCustomerPrinter.h"

namespace Tessarine {

namespace {

std::string TextOrEmpty(const OptionalValue<std::string>& value) {
    return value.IsPresent() ? value.Value() : std::string();
}

void PrintContact(std::ostream& out, const Customer::Contact& contact) {
    out << "        [contact]\n";
    out << "          ContactTypeId:    " << contact.contactTypeId << '\n';
    out << "          FirstName:        " << contact.firstName.Get() << '\n';
    out << "          LastName:         " << contact.lastName.Get() << '\n';
    out << "          Email:            " << contact.email.Get() << '\n';
    out << "          AlternateEmail:   " << TextOrEmpty(contact.alternateEmail) << '\n';
    out << "          Address1:         " << contact.address1.Get() << '\n';
    out << "          Address2:         " << TextOrEmpty(contact.address2) << '\n';
    out << "          Address3:         " << TextOrEmpty(contact.address3) << '\n';
    out << "          City:             " << contact.city.Get() << '\n';
    out << "          Country:          " << contact.country.Get() << '\n';
    out << "          State:            " << TextOrEmpty(contact.state) << '\n';
    out << "          ZipCode:          " << contact.zipCode.Get() << '\n';
    out << "          Telephone:        " << TextOrEmpty(contact.telephone) << '\n';
    out << "          Fax:              " << TextOrEmpty(contact.fax) << '\n';
    out << "          Username:         " << TextOrEmpty(contact.username) << '\n';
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

void PrintCustomer(std::ostream& out, const Customer& customer) {
    out << "    [item]\n";
    out << "      Company:          " << customer.company.Get() << '\n';
    out << "      Culture:          " << TextOrEmpty(customer.culture) << '\n';
    out << "      CustomerTypeId:   " << customer.customerTypeId << '\n';
    out << "      Enabled:          " << (customer.enabled.IsPresent() && customer.enabled.Value() ? 1 : 0) << '\n';
    out << "      AccountManagerId: " << (customer.accountManagerId.IsPresent() ? customer.accountManagerId.Value() : 0)
        << '\n';
    out << "      ClientUniqueId:   " << TextOrEmpty(customer.clientUniqueId) << '\n';
    out << "      Notes:            " << TextOrEmpty(customer.notes) << '\n';
    out << "      CustomerId:       " << customer.customerId << '\n';
    out << "      CustomerTypeName: " << customer.customerTypeName << '\n';
    out << "      Flags:            " << customer.flags << '\n';
    out << "      CreatedBy:        " << customer.createdBy << '\n';
    out << "      CreatedOn:        " << customer.createdOn << '\n';
    out << "      LastModifiedOn:   " << customer.lastModifiedOn << '\n';
    out << "      PrimaryContactId: " << customer.primaryContactId << '\n';
    out << "      Contacts:\n";
    for (const Customer::Contact& contact : customer.contacts) PrintContact(out, contact);
}

}  // namespace Tessarine

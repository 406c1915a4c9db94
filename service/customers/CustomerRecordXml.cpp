/*
 * Builds TinyXML trees from the customer-record request structs and reads the service's XML
 * replies back into response structs. Writers add one root element to the caller's document, then
 * one child per member that is set. Absent optional values, empty optional texts and negative
 * integers are left out. Readers walk a record's children by name and skip names they don't know.
 * They throw through ThrowMalformed when a child is not an element, when an integer text does not
 * parse, or when the root has the wrong name. PrintCustomerDocument turns a written document into
 * the text that is sent.
 */
#include "service/customers/CustomerRecordXml.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "base/Exception.h"

namespace Tessarine {

namespace {

constexpr int32_t kCustomerXmlError = 8001;

// Marked noreturn, so callers can use it inside an if with no else, as IntegerOf does before its
// return.
[[noreturn]] void ThrowMalformed(const std::string& message) { throw Exception(message, kCustomerXmlError); }

// LinkEndChild puts the new node into the parent's tree, which then owns it. ToElement gives back
// the element type so that children can be added to it.
TiXmlElement* AddElement(TiXmlNode& parent, const char* name) {
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlNode& parent, const char* name, const std::string& text) {
    AddElement(parent, name)->LinkEndChild(new TiXmlText(text));
}

// If Get throws for an unset member, it does so while the argument is built, before AddText runs.
// No empty element is added, but the siblings already written stay in the document.
void AddRequired(TiXmlNode& parent, const char* name, const OptionalNonEmptyString& text) {
    AddText(parent, name, text.Get());
}

// A present but empty string counts as absent, so no element is written for it.
void AddOptional(TiXmlNode& parent, const char* name, const OptionalValue<std::string>& text) {
    if (text.IsPresent() && !text.Value().empty()) AddText(parent, name, text.Value());
}

// A negative value means unset, and the defaults are -1. For example, contactTypeId -1 writes
// nothing, while 0 writes "0".
void AddInteger(TiXmlNode& parent, const char* name, int32_t value) {
    if (value >= 0) AddText(parent, name, std::to_string(value));
}

// accountManagerId defaults to a present -1. AddInteger's negative check still skips it.
void AddOptional(TiXmlNode& parent, const char* name, const OptionalValue<int32_t>& value) {
    if (value.IsPresent()) AddInteger(parent, name, value.Value());
}

// Customer::enabled defaults to a present false, so "false" is sent unless the value is cleared.
void AddOptional(TiXmlNode& parent, const char* name, const OptionalValue<bool>& flag) {
    if (flag.IsPresent()) AddText(parent, name, flag.Value() ? "true" : "false");
}

// Option and paging records travel as the attributes of one empty element.
void AddAttributes(TiXmlNode& parent, const char* name, const char* first, int32_t firstValue, const char* second,
                   int32_t secondValue) {
    // Produces an element with attributes and no children, for example <paging pageNo="1"
    // pageSize="50"/>.
    TiXmlElement* element = AddElement(parent, name);
    element->SetAttribute(first, firstValue);
    element->SetAttribute(second, secondValue);
}

// The order of these calls is the order of the children in the output. The password is written
// here, but ReadContact has no branch for it.
void WriteContact(TiXmlNode& parent, const Customer::Contact& contact) {
    TiXmlElement& element = *AddElement(parent, "contact");
    AddInteger(element, "contactTypeId", contact.contactTypeId);
    AddRequired(element, "firstName", contact.firstName);
    AddRequired(element, "lastName", contact.lastName);
    AddRequired(element, "email", contact.email);
    AddOptional(element, "alternateEmail", contact.alternateEmail);
    AddRequired(element, "address1", contact.address1);
    AddOptional(element, "address2", contact.address2);
    AddOptional(element, "address3", contact.address3);
    AddRequired(element, "city", contact.city);
    AddRequired(element, "country", contact.country);
    AddOptional(element, "state", contact.state);
    AddRequired(element, "zipCode", contact.zipCode);
    AddOptional(element, "telephone", contact.telephone);
    AddOptional(element, "fax", contact.fax);
    AddOptional(element, "username", contact.username);
    AddOptional(element, "password", contact.password);
}

void WriteCustomer(TiXmlNode& parent, const Customer& customer) {
    TiXmlElement& element = *AddElement(parent, "customer");
    AddRequired(element, "company", customer.company);
    AddOptional(element, "culture", customer.culture);
    AddInteger(element, "customerTypeId", customer.customerTypeId);
    AddOptional(element, "enabled", customer.enabled);
    AddOptional(element, "accountManagerId", customer.accountManagerId);
    AddOptional(element, "clientUniqueId", customer.clientUniqueId);
    AddOptional(element, "notes", customer.notes);
    // The contacts element is always written, even when there are no contacts.
    TiXmlElement& contacts = *AddElement(element, "contacts");
    for (const Customer::Contact& contact : customer.contacts) WriteContact(contacts, contact);
}

// The content of an element's first child when that is text, else "".
std::string TextOf(const TiXmlElement& element) {
    // Only the first child is checked. An empty element reads as "", and so does one whose text
    // comes after a comment or a child element.
    const TiXmlNode* first = element.FirstChild();
    return first != nullptr && first->ToText() != nullptr ? first->Value() : std::string();
}

int32_t IntegerOf(const TiXmlElement& element) {
    const std::string text = TextOf(element);
    // errno is cleared first so that an ERANGE left over from an earlier call does not fail a good
    // value.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Leading whitespace is accepted by strtoll, but anything after the digits is not. For
    // example, "42" gives 42, while "", "4x" and "3000000000" (which is above the int32 maximum)
    // all throw.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        ThrowMalformed(std::string("The element \"") + element.Value() + "\" holds \"" + text +
                       "\", not a decimal integer");
    }
    return static_cast<int32_t>(value);
}

// The children of a record; each must be an element.
template <typename Visit>
void ForEachChildElement(const TiXmlNode& node, const char* malformedMessage, Visit visit) {
    // A text or comment node directly under a record throws, so a record that mixes text with
    // elements is rejected.
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const TiXmlElement* element = child->ToElement();
        if (element == nullptr) ThrowMalformed(malformedMessage);
        // Visits run in document order. When a name repeats, the later element overwrites the
        // earlier value.
        visit(*element, std::string(element->Value()));
    }
}

Customer::Contact ReadContact(const TiXmlNode& node) {
    Customer::Contact contact;
    // Unknown names are skipped, and members that are missing keep their defaults (-1 or unset).
    ForEachChildElement(node, "XML representation of Customer::Contact is malformed",
                        [&contact](const TiXmlElement& e, const std::string& name) {
        if (name == "firstName") contact.firstName = TextOf(e);
        else if (name == "lastName") contact.lastName = TextOf(e);
        else if (name == "email") contact.email = TextOf(e);
        else if (name == "address1") contact.address1 = TextOf(e);
        else if (name == "city") contact.city = TextOf(e);
        else if (name == "country") contact.country = TextOf(e);
        else if (name == "zipCode") contact.zipCode = TextOf(e);
        else if (name == "alternateEmail") contact.alternateEmail = TextOf(e);
        else if (name == "address2") contact.address2 = TextOf(e);
        else if (name == "address3") contact.address3 = TextOf(e);
        else if (name == "state") contact.state = TextOf(e);
        else if (name == "telephone") contact.telephone = TextOf(e);
        else if (name == "fax") contact.fax = TextOf(e);
        else if (name == "username") contact.username = TextOf(e);
        else if (name == "contactTypeId") contact.contactTypeId = IntegerOf(e);
        else if (name == "contactId") contact.contactId = IntegerOf(e);
        else if (name == "customerId") contact.customerId = IntegerOf(e);
        else if (name == "createdBy") contact.createdBy = IntegerOf(e);
        else if (name == "failedLoginCount") contact.failedLoginCount = IntegerOf(e);
        else if (name == "contactTypeCode") contact.contactTypeCode = TextOf(e);
        else if (name == "countryIso2") contact.countryIso2 = TextOf(e);
        else if (name == "createdOn") contact.createdOn = TextOf(e);
        else if (name == "lastLoginOn") contact.lastLoginOn = TextOf(e);
        else if (name == "lastModifiedOn") contact.lastModifiedOn = TextOf(e);
    });
    return contact;
}

Customer ReadCustomer(const TiXmlNode& node) {
    Customer customer;
    ForEachChildElement(node, "XML representation of Customer is malformed",
                        [&customer](const TiXmlElement& e, const std::string& name) {
        // Only the exact text "true" makes enabled true; "1" or "TRUE" read as false.
        if (name == "company") customer.company = TextOf(e);
        else if (name == "culture") customer.culture = TextOf(e);
        else if (name == "clientUniqueId") customer.clientUniqueId = TextOf(e);
        else if (name == "notes") customer.notes = TextOf(e);
        else if (name == "customerTypeId") customer.customerTypeId = IntegerOf(e);
        else if (name == "customerId") customer.customerId = IntegerOf(e);
        else if (name == "flags") customer.flags = IntegerOf(e);
        else if (name == "createdBy") customer.createdBy = IntegerOf(e);
        else if (name == "primaryContactId") customer.primaryContactId = IntegerOf(e);
        else if (name == "accountManagerId") customer.accountManagerId = IntegerOf(e);
        else if (name == "enabled") customer.enabled = TextOf(e) == "true";
        else if (name == "customerTypeName") customer.customerTypeName = TextOf(e);
        else if (name == "createdOn") customer.createdOn = TextOf(e);
        else if (name == "lastModifiedOn") customer.lastModifiedOn = TextOf(e);
        else if (name == "contacts") {
            // A non-element child is as malformed here as inside a contact.
            ForEachChildElement(e, "XML representation of Customer::Contact is malformed",
                                [&customer](const TiXmlElement& c, const std::string&) {
                                    // Each element child of contacts becomes a contact, whatever
                                    // its name. A second contacts element appends more contacts.
                                    customer.contacts.push_back(ReadContact(c));
                                });
        }
    });
    return customer;
}

void ReadResult(const TiXmlElement& element, Response& response) {
    int code = 0;
    // With no result element, code keeps the Response default of -1. A result without a valid code
    // attribute gives 0.
    response.code = element.QueryIntAttribute("code", &code) == TIXML_SUCCESS ? code : 0;
    response.message = TextOf(element);
}

void ReadCustomers(const TiXmlElement& element, std::vector<Customer>& customers) {
    // Appends to the vector and does not clear it, so several items elements add up.
    ForEachChildElement(element, "XML representation of Customer is malformed",
                        [&customers](const TiXmlElement& c, const std::string&) {
                            customers.push_back(ReadCustomer(c));
                        });
}

}  // namespace

void WriteCustomerSearchRequest(const CustomerSearchRequest& request, TiXmlDocument& document) {
    // The criteria element is always written, even when no criteria are set. Paging and options
    // follow it.
    TiXmlElement& root = *AddElement(document, "customerSearchRequest");
    TiXmlElement& criteria = *AddElement(root, "criteria");
    AddOptional(criteria, "customerId", request.customerId);
    AddOptional(criteria, "username", request.username);
    AddOptional(criteria, "firstName", request.firstName);
    AddOptional(criteria, "lastName", request.lastName);
    AddOptional(criteria, "clientUniqueId", request.clientUniqueId);
    AddOptional(criteria, "company", request.company);
    AddOptional(criteria, "email", request.email);
    AddOptional(criteria, "country", request.country);
    AddOptional(criteria, "lastModifiedOn", request.lastModifiedOn);
    AddOptional(criteria, "filterByStaffId", request.filterByStaffId);
    if (request.paging.IsPresent()) {
        AddAttributes(root, "paging", "pageNo", request.paging.Value().pageNo, "pageSize",
                      request.paging.Value().pageSize);
    }
    if (request.options.IsPresent()) {
        // These flags travel as 1 or 0 attributes, while element flags such as filterByStaffId are
        // written as "true" or "false".
        AddAttributes(root, "options", "matchExact", request.options.Value().matchExact ? 1 : 0, "matchSimilar",
                      request.options.Value().matchSimilar ? 1 : 0);
    }
}

void WriteCreateCustomerRequest(const CreateCustomerRequest& request, TiXmlDocument& document) {
    TiXmlElement& root = *AddElement(document, "createCustomerRequest");
    // All customer elements come first, and the options element comes after them.
    for (const Customer& customer : request.customers) WriteCustomer(root, customer);
    if (request.options.IsPresent()) {
        AddAttributes(root, "options", "searchSimilar", request.options.Value().searchSimilar ? 1 : 0,
                      "autoGenerateCredentials", request.options.Value().autoGenerateCredentials ? 1 : 0);
    }
}

std::string PrintCustomerDocument(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    printer.SetLineBreak("\n");
    // The printer walks the whole tree, and Str returns what it has collected.
    document.Accept(&printer);
    return printer.Str();
}

CustomerSearchResponse ReadCustomerSearchResponse(const TiXmlDocument& document) {
    const char* malformed = "XML representation of Response is malformed";
    const TiXmlElement* root = document.RootElement();
    // A reply that failed to parse has no root, so it fails this check too.
    if (root == nullptr || std::string(root->Value()) != "customerSearchResponse") ThrowMalformed(malformed);
    CustomerSearchResponse response;
    // Children with unknown names are ignored. A repeated result overwrites the earlier one.
    ForEachChildElement(*root, malformed, [&response](const TiXmlElement& e, const std::string& name) {
        if (name == "result") ReadResult(e, response);
        else if (name == "items") ReadCustomers(e, response.items);
    });
    return response;
}

CreateCustomerResponse ReadCreateCustomerResponse(const TiXmlDocument& document) {
    const TiXmlElement* root = document.RootElement();
    const char* malformed = "XML representation of CreateCustomerResponse is malformed";
    // Said in words, like every other malformed reply, rather than empty.
    if (root == nullptr || std::string(root->Value()) != "createCustomerResponse") ThrowMalformed(malformed);
    CreateCustomerResponse response;
    ForEachChildElement(*root, malformed, [&response, malformed](const TiXmlElement& e, const std::string& name) {
        if (name == "result") {
            ReadResult(e, response);
        } else if (name == "customerId") {
            // An empty customerId throws here with the general message, instead of IntegerOf's
            // message that names the element.
            if (e.FirstChild() == nullptr || e.FirstChild()->ToText() == nullptr) ThrowMalformed(malformed);
            response.customerId = IntegerOf(e);
        } else if (name == "similar-customers") {
            // Only children named items are read. FirstChildElement skips any other child, so
            // those are ignored without an error.
            for (const TiXmlElement* items = e.FirstChildElement("items"); items != nullptr;
                 items = items->NextSiblingElement("items")) {
                ReadCustomers(*items, response.similarCustomers);
            }
        }
    });
    return response;
}

}  // namespace Tessarine

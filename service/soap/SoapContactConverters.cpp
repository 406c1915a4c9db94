/*
 * Converts contact persons between the model and the wire. Reading copies whatever is present and
 * checks every type; writing refuses a person without a partner before allocating anything, then
 * allocates each present optional member in the context, so the wire struct is valid only while
 * that context lives.
 */
#include "service/soap/SoapContactConverters.h"

#include "service/soap/SoapWireValueSupport.h"

ContactPersonInfo ContactPersonInfoFromSoap(const mansvc_13_2_0__ContactPersonInfo& wire) {
    ContactPersonInfo person;
    SoapWireReadValue(wire.id, person.Id);
    person.PartnerId = wire.partnerId;
    // A missing list leaves Types absent, while a list that is present but empty yields a present,
    // empty set.
    if (wire.types != nullptr) {
        ContactPersonTypeSet types;
        for (const mansvc__ContactPersonType& type : wire.types->contactPersonType) {
            types.Set(SoapWireEnumChecked<ContactPersonTypes::Enum>(type, ContactPersonTypes::AuthorizedSigner,
                                                                    ContactPersonTypes::Sales, "contact person type"));
        }
        person.Types = types;
    }
    SoapWireReadText(wire.title, person.Title);
    SoapWireReadText(wire.firstName, person.FirstName);
    SoapWireReadText(wire.lastName, person.LastName);
    SoapWireReadText(wire.position, person.Position);
    SoapWireReadText(wire.emailAddress, person.EmailAddress);
    SoapWireReadText(wire.phoneNumber, person.PhoneNumber);
    return person;
}

void ContactPersonTypesToSoap(const ContactPersonTypeSet& types, mansvc__ArrayOfContactPersonTypes& wire) {
    wire.contactPersonType.clear();
    // Walks the enum range in order, so the wire list comes out ascending whatever order the bits
    // were set in.
    for (int32_t type = ContactPersonTypes::AuthorizedSigner; type <= ContactPersonTypes::Sales; ++type) {
        if (types.Test(static_cast<ContactPersonTypes::Enum>(type))) {
            wire.contactPersonType.insert(static_cast<mansvc__ContactPersonType>(type));
        }
    }
}

mansvc_13_2_0__ContactPersonInfo ContactPersonInfoToSoap(const ContactPersonInfo& person, struct soap* context) {
    if (!person.PartnerId.IsPresent()) {
        ThrowSpecificException105(MessageStream() << "The contact person has no PartnerId.");
    }
    mansvc_13_2_0__ContactPersonInfo wire;
    wire.id = SoapWireOptional<common__Id>(context, person.Id);
    wire.partnerId = person.PartnerId.Value();
    // The array is allocated only for present types, so an empty set still sends an empty list,
    // unlike an absent one.
    if (person.Types.IsPresent()) {
        wire.types = soap_new_mansvc__ArrayOfContactPersonTypes(context);
        if (wire.types == nullptr) throw std::bad_alloc();
        ContactPersonTypesToSoap(person.Types.Value(), *wire.types);
    }
    wire.title = SoapWireOptionalText(context, person.Title);
    wire.firstName = SoapWireOptionalText(context, person.FirstName);
    wire.lastName = SoapWireOptionalText(context, person.LastName);
    wire.position = SoapWireOptionalText(context, person.Position);
    wire.emailAddress = SoapWireOptionalText(context, person.EmailAddress);
    wire.phoneNumber = SoapWireOptionalText(context, person.PhoneNumber);
    return wire;
}

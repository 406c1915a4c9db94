#pragma once

#include "model/ContactPersonInfo.h"
#include "soapH.h"

// A listed contact person; types outside AuthorizedSigner to Sales throw
// SpecificException<105>.
ContactPersonInfo ContactPersonInfoFromSoap(const mansvc_13_2_0__ContactPersonInfo& wire);

// A person to add: the partner is required (SpecificException<105> before
// anything is sent), the other members go out when present, held by the
// context.
mansvc_13_2_0__ContactPersonInfo ContactPersonInfoToSoap(const ContactPersonInfo& person, struct soap* context);

// The types 1 to 4 whose bits are set, ascending; bit 0 (undefined) is
// never sent, so an empty set or one with only that bit sends none.
void ContactPersonTypesToSoap(const ContactPersonTypeSet& types, mansvc__ArrayOfContactPersonTypes& wire);

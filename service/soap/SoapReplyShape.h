#pragma once

#include <stdsoap2.h>

#include <string>

// Both services answer in document/literal: a reply is one envelope whose
// body holds one element, typed by the schema alone. The runtime also reads
// the SOAP encoding and its companions, which lets a reply make many
// members share one element (a reference costs a few bytes and its target
// is copied for each) and, on a list, corrupts memory in its fix-up of the
// references. A context given this check reads no reference (the runtime's
// tree mode), and refuses, at the first one seen, a reply that holds
//   - a reference or reference target (href, id, SOAP 1.2 ref),
//   - any other SOAP-encoding attribute (arrays with arrayType, itemType,
//     arraySize, offset or position; root),
//   - an xsi:type naming a type other than an XML Schema one (the schema
//     derives no type, so that can only be a substitution),
//   - more than one element in its Body (multi-reference elements),
//   - attachments (MIME, DIME, MTOM),
//   - a document type declaration or any other markup declaration.
// Such a reply is no lost connection and comes the same from any node:
// nothing asks for it again. Installing the check again changes nothing.
// Returns the runtime's code of the installation.
int CheckSoapReplyShape(struct soap* context);

// Why the context's current reply was refused ("The service's reply was
// refused: ..."); empty when it was not.
std::string SoapReplyRefusal(struct soap* context);

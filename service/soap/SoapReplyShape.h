#pragma once

#include <stdsoap2.h>

#include <string>

// Both services answer in document/literal: a reply is one envelope whose
// body holds one element, typed by the schema. The runtime also reads the
// SOAP encoding and its companions, which lets a reply make many members
// share one element (a reference costs a few bytes and its target is copied
// for each) and, on a list, corrupts memory in its fix-up of the
// references. A context given this check reads no reference (the runtime's
// tree mode), and refuses, at the first one seen, a reply that holds
//   - a reference or reference target (href, id, SOAP 1.2 ref),
//   - any other SOAP-encoding attribute (arrays with arrayType, itemType,
//     arraySize, offset or position; root),
//     each attribute judged as the runtime reads it: by the namespace its
//     prefix has there (declared on the element itself or above; an
//     unqualified one in the default namespace), and while namespaces are
//     ignored by its local name, whatever its prefix,
//   - an xsi:type that names neither an XML Schema type nor the element's
//     declared type or one derived from it (the readers of records and
//     texts hand the declared type over once their element matched,
//     ReadType.h; those of numbers, booleans and enumerations compare an
//     xsi:type with their own type themselves),
//   - more than one element in its Body, or more than one Body,
//   - attachments (MIME, DIME, MTOM),
//   - a document type declaration or any other markup declaration,
//   - an element with more attributes, or more namespace declarations in
//     scope, than ReplyMarkupScan allows: counted as the bytes arrive,
//     before the runtime builds the lists it would search once per item;
//     and an attribute value longer than it allows, before the runtime
//     gathers the value whole.
// It also drops, as each element begins, what the runtime keeps of the
// attributes of earlier elements, which it would walk at every element.
// Such a reply is no lost connection and comes the same from any node:
// nothing asks for it again. Installing the check again changes nothing.
// Returns the runtime's code of the installation.
int CheckSoapReplyShape(struct soap* context);

// Why the context's current reply was refused ("The service's reply was
// refused: ..."); empty when it was not.
std::string SoapReplyRefusal(struct soap* context);

#pragma once

struct soap;

// The generated readers of records, texts and references to them take no
// notice of an element's xsi:type; once their element matched, they call
// CheckReadType (see PostProcess.cmake) with the type the schema declares
// for the element (`declaredType`), or, for an element read by its own name
// (a reply's response element, an element of a fault), with none and the
// element's name (`tag`).

// The check a context's readers are held to: given the context, whose
// current element carries an xsi:type, and the type the element is read as
// (a name of the namespace table, such as "common:String"), returns 0 to
// read it, or the runtime's error with which the reading stops.
using ReadTypeCheck = int (*)(struct soap* context, const char* readAs);

// Installs the check for every context of the process; none at first, so
// that every xsi:type is read as the readers read it.
void SetReadTypeCheck(ReadTypeCheck check);

// Returns 0, or the check's error, which it also leaves in the context.
int CheckReadType(struct soap* context, const char* declaredType, const char* tag);

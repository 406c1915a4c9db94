#pragma once

#include "model/ManagementSessionRecords.h"
#include "soapH.h"

// A note as the service sends it: the type of contact is read only with a
// contact person; a time of -1 reads as 0. A type of contact or planning
// status outside ours throws SpecificException<105>.
ContactNoteInfo ContactNoteInfoFromSoap(const mansvc__ContactNoteInfo& wire);
DetailedContactNoteInfo DetailedContactNoteInfoFromSoap(const mansvc_13_2_1__DetailedContactNoteInfo& wire);

// A note to send, optional members held by the context: the contact person
// and the type of contact go out only with a contact person above 0, the
// user only above 0, the rest when present. A type of contact or planning
// status the service lacks throws SpecificException<105> before anything
// is sent.
mansvc__ContactNoteInfo ContactNoteInfoToSoap(const ContactNoteInfo& note, struct soap* context);

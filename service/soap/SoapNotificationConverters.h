#pragma once

#include "model/NotificationRule.h"
#include "soapH.h"

// Entities, predicates, transport types and flags outside ours throw
// SpecificException<105>; an empty name, expression, schedule or recipient
// list throws the error of an empty OptionalNonEmptyString. A statistics
// type of 2 reads as Restore, any other as Backup.
NotificationRule NotificationRuleFromSoap(const mansvc_15_0_1__NotificationRule& wire);

// Name, expression, schedule and recipients must be given (the error of an
// unspecified OptionalNonEmptyString, before anything is sent); the
// revision and the flags go out when present, held by the context; the
// statistics type goes out as Restore or, for any other value, Backup.
mansvc_15_0_1__NotificationRule NotificationRuleToSoap(const NotificationRule& rule, struct soap* context);

// The body travels Base64-encoded; a body received that is not Base64 is
// kept as it came. Name and body must not be empty.
NotificationTemplate NotificationTemplateFromSoap(const mansvc__NotificationTemplate& wire);
mansvc__NotificationTemplate NotificationTemplateToSoap(const NotificationTemplate& notificationTemplate);

// Copied member by member; a transport type outside ours throws
// SpecificException<105>.
NotificationTransport NotificationTransportFromSoap(const mansvc__NotificationTransport& wire);
mansvc__NotificationTransport NotificationTransportToSoap(const NotificationTransport& transport);

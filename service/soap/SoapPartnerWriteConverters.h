#pragma once

#include "model/PartnerInfo.h"
#include "soapH.h"

// A partner to add or change, every optional member held by the context.
// Members present go out; company, its address and an empty comment always
// do. The advanced properties go out only when branding parameter 52 reads
// "1" (the default when the branding file lacks it), an unset identifier as
// 0; the external properties only when they differ from an empty set.
// Enumerations and flags the service does not know throw
// SpecificException<105> before anything is sent.
mansvc_16_9_0__PartnerInfo PartnerInfoToSoap(const PartnerInfo& partner, struct soap* context);

// The external properties of a partner, the property map in name order.
mansvc_15_11_0__ExternalPartnerPropertiesInfo* ExternalPartnerPropertiesToSoap(
    const ExternalPartnerPropertiesInfo& external, struct soap* context);

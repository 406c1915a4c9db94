#pragma once

#include "model/PartnerCompanionRecords.h"
#include "model/PartnerInfo.h"
#include "service/soap/SoapClientContext.h"
#include "soapH.h"

// A partner as the service lists it. Enumerations and flag sets outside our
// ranges throw SpecificException<105>; the amount and the trial times -1
// mean none and become 0.
PartnerInfo PartnerInfoFromSoap(const mansvc_16_9_0__PartnerInfo& wire);
// Every member the wire carries; the first value of a repeated property
// name holds.
ExternalPartnerPropertiesInfo PartnerExternalPropertiesFromSoap(
    const mansvc_15_11_0__ExternalPartnerPropertiesInfo& wire);
RemovedPartnerInfo RemovedPartnerInfoFromSoap(const mansvc_16_9_0__RemovedPartnerInfo& wire);
// The fields a partner listing asks for: their names in field order (an
// empty list for none, every name for all), kept in the call's context.
mansvc_13_2_0__ArrayOfPartnerField* PartnerFieldsToSoap(const PartnerFieldSet& fields, SoapClientContext& context);

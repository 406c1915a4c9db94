#pragma once

#include <cstdint>

#include "model/PartnerCompanionRecords.h"
#include "model/PartnerEnumerations.h"
#include "soapH.h"

// Only the service's actions (Reject to Expire) go out; anything else
// throws SpecificException<105> before a request is built.
mansvc__PartnerAction PartnerActionToSoap(PartnerAction::Enum action);
// The number the wire enumeration holds, whatever it is.
int32_t PartnerStateNumberFromSoap(const mansvc__PartnerState& state);
// Throws SpecificException<105> for a state outside ours.
PartnerState::Enum PartnerStateFromSoap(const mansvc__PartnerState& state);

PartnerStateTransitionInfo PartnerStateTransitionFromSoap(const mansvc__PartnerStateTransitionInfo& wire);
PartnerStateChangeRecord PartnerStateChangeFromSoap(const mansvc_13_2_0__partnerStateChangeRecord& wire);

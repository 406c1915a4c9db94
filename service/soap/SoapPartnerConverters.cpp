/*
 * Maps partner actions, states and state records between the model and the SOAP wire enumerations.
 * Numbers are read out of wire enums through PartnerWireNumber and range-checked before they
 * become ours. The one exception is the transition record, which casts all three of its members
 * without a check.
 */
#include "service/soap/SoapPartnerConverters.h"

#include <cstring>
#include <type_traits>

#include "base/Exception.h"

namespace {

// Wire enumerations are plain C enums that may hold any number: read their
// bytes, not the enum, before the value is checked.
template <typename WireEnum>
int32_t PartnerWireNumber(const WireEnum& value) {
    std::underlying_type_t<WireEnum> number = 0;
    std::memcpy(&number, &value, sizeof number);
    // Narrowed to int32_t, which is the type every caller compares or casts.
    return static_cast<int32_t>(number);
}

}  // namespace

mansvc__PartnerAction PartnerActionToSoap(PartnerAction::Enum action) {
    const int32_t number = static_cast<int32_t>(action);
    // Both Reject and Expire are accepted. The check runs on the number, so values outside the
    // enum's names are caught as well.
    if (number < PartnerAction::Reject || number > PartnerAction::Expire) {
        ThrowSpecificException105(MessageStream() << "Cannot convert partner action " << number << ".");
    }
    return static_cast<mansvc__PartnerAction>(number);
}

int32_t PartnerStateNumberFromSoap(const mansvc__PartnerState& state) { return PartnerWireNumber(state); }

PartnerState::Enum PartnerStateFromSoap(const mansvc__PartnerState& state) {
    const int32_t number = PartnerWireNumber(state);
    // Undefined is accepted and Count is not, so the valid states run from Undefined to Count - 1.
    if (number < PartnerState::Undefined || number >= PartnerState::Count) {
        ThrowSpecificException105(MessageStream() << "Cannot convert partner state " << number << ".");
    }
    return static_cast<PartnerState::Enum>(number);
}

PartnerStateTransitionInfo PartnerStateTransitionFromSoap(const mansvc__PartnerStateTransitionInfo& wire) {
    PartnerStateTransitionInfo record;
    record.OldState = static_cast<PartnerState::Enum>(PartnerWireNumber(wire.oldState));
    record.Action = static_cast<PartnerAction::Enum>(PartnerWireNumber(wire.action));
    record.NewState = static_cast<PartnerState::Enum>(PartnerWireNumber(wire.newState));
    return record;
}

PartnerStateChangeRecord PartnerStateChangeFromSoap(const mansvc_13_2_0__partnerStateChangeRecord& wire) {
    PartnerStateChangeRecord record;
    // The wire timestamp is widened to int64_t as it stands, with no unit conversion.
    record.Timestamp = static_cast<int64_t>(wire.timestamp);
    record.PartnerId = wire.partnerId;
    record.OldState = PartnerStateFromSoap(wire.oldState);
    record.NewState = PartnerStateFromSoap(wire.newState);
    record.Reason = wire.reason;
    return record;
}

#pragma once

// Small helpers the converters share: reading wire enumerations safely and
// allocating optional wire members in a call's context.

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "base/Exception.h"
#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"
#include "service/soap/SoapClientContext.h"

// Wire enumerations are plain C enums that may hold any number: read their
// bytes, not the enum.
template <typename WireEnum>
int64_t SoapWireEnumNumber(const WireEnum& value) {
    std::underlying_type_t<WireEnum> raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return static_cast<int64_t>(raw);
}

// The wire value as ours, after checking its range; SpecificException<105>
// names the record member otherwise.
template <typename Ours, typename WireEnum>
Ours SoapWireEnumChecked(const WireEnum& value, int64_t first, int64_t last, const char* what) {
    const int64_t number = SoapWireEnumNumber(value);
    if (number < first || number > last) {
        ThrowSpecificException105(MessageStream() << "Cannot convert " << what << " " << number << ".");
    }
    return static_cast<Ours>(number);
}

// Our value as the wire's, refused with SpecificException<105> before
// anything is sent when the service has no such value.
template <typename WireEnum, typename Ours>
WireEnum SoapWireEnumToSoap(Ours value, int64_t first, int64_t last, const char* what) {
    const auto number = static_cast<int64_t>(value);
    if (number < first || number > last) {
        ThrowSpecificException105(MessageStream() << "Cannot send " << what << " " << number << ".");
    }
    return static_cast<WireEnum>(number);
}

// A copy of the value held by the context.
template <typename Wire, typename Value>
Wire* SoapWireNew(struct soap* context, const Value& value) {
    auto* wire = static_cast<Wire*>(soap_malloc(context, sizeof(Wire)));
    if (wire == nullptr) throw std::bad_alloc();
    *wire = static_cast<Wire>(value);
    return wire;
}

template <typename Wire, typename Value>
Wire* SoapWireOptional(struct soap* context, const OptionalValue<Value>& value) {
    return value.IsPresent() ? SoapWireNew<Wire>(context, value.Value()) : nullptr;
}

inline std::string* SoapWireOptionalText(struct soap* context, const OptionalValue<std::string>& text) {
    return text.IsPresent() ? SoapClientContext::NewSoapText(context, text.Value()) : nullptr;
}

inline void SoapWireReadText(const std::string* wire, OptionalValue<std::string>& target) {
    if (wire != nullptr) target = *wire;
}

template <typename Value, typename Wire>
void SoapWireReadValue(const Wire* wire, OptionalValue<Value>& target) {
    if (wire != nullptr) target = static_cast<Value>(*wire);
}

// -1 on the wire stands for no time.
inline int64_t SoapWireSecondsOrZero(int64_t seconds) { return seconds == -1 ? 0 : seconds; }

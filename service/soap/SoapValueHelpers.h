#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "base/Exception.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "soapH.h"

// Small pieces the converters share.

// A wire time of -1 stands for no value and reads as 0.
inline UnixTime SoapTimeOrZero(int64_t seconds) { return UnixTime::FromSeconds(seconds == -1 ? 0 : seconds); }

// A wire enumeration text through the domain's FromString, checked against
// the domain's last value: an absent text, an unknown name or a value
// outside 0..last throw SpecificException<105>.
template <typename E>
E EnumFromSoap(const std::string* field, E (*fromString)(const std::string&), int32_t last) {
    if (field == nullptr)
        ThrowSpecificException105(MessageStream() << "EntityFieldSoapConverter::EnumFromSoap: no value");
    const E value = fromString(*field);
    if (static_cast<uint32_t>(value) > static_cast<uint32_t>(last)) {
        ThrowSpecificException105(MessageStream() << "EntityFieldSoapConverter::EnumFromSoap: invalid enum value \""
                                                  << static_cast<int32_t>(value) << "\"");
    }
    return value;
}

// A new wire value held by the context, for an optional wire member.
template <typename Wire, typename Value>
Wire* NewSoapValue(struct soap* context, const Value& value) {
    auto* wire = static_cast<Wire*>(soap_malloc(context, sizeof(Wire)));
    if (wire == nullptr) throw std::bad_alloc();
    *wire = static_cast<Wire>(value);
    return wire;
}

// The wire member stays absent when the value equals the sentinel.
inline void OptionalIntToSoap(int32_t value, int** wire, struct soap* context, int32_t sentinel) {
    if (value != sentinel) *wire = NewSoapValue<int>(context, value);
}

// The domain text is set only when the wire text is present.
inline void OptionalTextFromSoap(OptionalValue<std::string>& text, const std::string* wire) {
    if (wire != nullptr) text = *wire;
}

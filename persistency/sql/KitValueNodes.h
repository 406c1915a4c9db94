#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "db/Statement.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/ParameterBinder.h"

// The binder makers and column kinds of the statement kit under the other
// names the persistency classes use for them.

inline ParameterBinderPtr MakeEmptyValueNode() { return MakeNoValueNode(); }

// ?101 = the integer, ?102 = the flag.
inline ParameterBinderPtr MakeIntAndBoolValueNode(const int32_t& value, const bool& flag) {
    return MakeBoundPairNode(value, flag);
}
inline ParameterBinderPtr MakeIntFlagPairNode(const int32_t& value, const bool& flag) {
    return MakeBoundPairNode(value, flag);
}
ParameterBinderPtr MakeIntAndBoolValueNode(const int32_t&& value, const bool& flag) = delete;
ParameterBinderPtr MakeIntFlagPairNode(const int32_t&& value, const bool& flag) = delete;

// ?101 = the text, or NULL when unset.
inline ParameterBinderPtr MakeOptionalStringValueNode(const OptionalValue<std::string>& value) {
    return std::make_unique<BoundValuesBinder<OptionalValue<std::string>>>(value);
}
ParameterBinderPtr MakeOptionalStringValueNode(const OptionalValue<std::string>&& value) = delete;

// A set value binds as a boolean, an unset one as NULL.
void BindOptionalBool(int32_t number, const OptionalValue<bool>& value, db::Statement& statement);
// An optional boolean column: NULL reads as unset.
void VisitOptionalBool(EntityColumnVisitor& visitor, const char* column, OptionalValue<bool>& value);

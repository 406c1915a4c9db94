#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "model/EnumBitSet.h"

// A text that is either absent or specified and never empty (names, passwords, tokens).
using NameText = OptionalValue<OptionalNonEmptyString>;

// Copies `source` onto `target` when the source is specified; the target is
// then specified too. Applying a member onto itself changes nothing.
template <typename T>
void ApplyIfSpecified(OptionalValue<T>& target, const OptionalValue<T>& source) {
    if (source.IsPresent() && &target != &source) {
        target = source.Value();
    }
}

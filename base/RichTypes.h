#pragma once

#include <system_error>

// The error category through which the value types report misuse.
enum class RichTypesError : int {
    ZeroDenominator = 1,
    EmptyNonEmptyString = 2,
    UninitializedNonEmptyString = 3,
    UndefinedVariant = 4,
};

const std::error_category& RichTypesCategory();
std::error_code MakeRichTypesErrorCode(int code);

// Throws std::system_error carrying the RichTypes code; its what() is the
// category's message for the code.
[[noreturn]] void ThrowRichTypesError(RichTypesError error);

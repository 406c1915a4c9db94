#pragma once

#include <cstdint>
#include <string>

// What a multipurpose token is for; every other value is undefined.
namespace MultipurposeTokenType {
enum Enum : int32_t { Undefined = 0, ReinstallationPassphrase = 1, SoftwareServiceAgreement = 2 };
}  // namespace MultipurposeTokenType

// The type's name; "Undefined" after an assertion for any other value.
std::string MultipurposeTokenTypeToString(MultipurposeTokenType::Enum type);

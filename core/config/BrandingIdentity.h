#pragma once

#include <cstdint>
#include <string>

#include "core/logging/BrandingIdentityPair.h"

// A parameter of the default branding file in plain form: a scrambled
// value is unscrambled, any other comes back as it is; empty when the file
// or the parameter is missing.
std::string ReadUnscrambledBrandingParameter(int32_t number);
// The same from the branding file at the path (empty: the default one).
std::string ReadUnscrambledBrandingParameter(const std::string& path, int32_t number);

// The service's two trusted certificates from the branding file
// (parameters 46 and 47), read once per process. Thread-safe.
const BrandingIdentityPair& GetBrandingIdentityPair();

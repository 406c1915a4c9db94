#pragma once

#include <string>

// The service's two trusted certificates, each in PEM form (or empty), as
// the branding file gives them. Default-constructed, both are empty.
struct BrandingIdentityPair {
    std::string first;
    std::string second;

    bool operator==(const BrandingIdentityPair&) const = default;
};

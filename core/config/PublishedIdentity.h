#pragma once

#include <string>

#include "core/logging/BrandingIdentityPair.h"

// Process-wide texts that the start-up sets once and the management
// sessions read later: the program's name and the branding identity pair.
// Thread-safe.

// The program's name for the texts that carry it ("Quindle").
void SetProgramNameText(const std::string& text);
std::string GetProgramNameText();

// The branding identity pair handed to the session factories.
void PublishBrandingIdentityPair(const BrandingIdentityPair& pair);
BrandingIdentityPair GetPublishedBrandingIdentityPair();

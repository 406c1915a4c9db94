#pragma once

#include <optional>
#include <string>

// A parameter of the default branding file (Backup.Branding.config in the
// program folder) read tolerantly: absent when the file or the entry is
// missing, so the folders then carry "UnknownCompany" and
// "UnknownProduct". Thread-safe.
std::optional<std::string> ReadDefaultBrandingParameter(int number);

#pragma once

#include <optional>
#include <string>

// A parameter of the default branding file (Backup.Branding.config in the
// program folder) read tolerantly: absent when the file or the entry is
// missing. The branding-file reader fills this in; until then every
// parameter is absent, so the folders carry "UnknownCompany" and
// "UnknownProduct".
std::optional<std::string> ReadDefaultBrandingParameter(int number);

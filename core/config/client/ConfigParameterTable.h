#pragma once

#include <string>
#include <vector>

// One value of a backup client's "config.ini": the parameter name it has
// inside the program and the section and key it lives under in the file.
// Keys shared by several sections carry the qualified name "Section::Key".
struct ConfigParameter {
    std::string Name;
    std::string Section;
    std::string Key;
};

// The fixed table of client parameters (117 rows, read-only once built).
const std::vector<ConfigParameter>& ConfigParameterTable();

// Copies the row named `name` into `entry`; false, leaving `entry` as it
// was, when there is none. Names compare byte for byte.
bool ParameterEntryOf(const std::string& name, ConfigParameter& entry);

// The parameter name of (section, key); the key itself when no row has
// that pair. Both compare byte for byte.
std::string ParameterNameOf(const std::string& section, const std::string& key);

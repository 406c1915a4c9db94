#pragma once

#include <string>

// Creates a folder and its missing parents; a folder that already exists is
// fine. Failure throws Exception code 11000 with the system's text and the path.
void EnsureFolderExists(const std::string& folder);

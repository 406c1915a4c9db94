#pragma once

#include <cstdint>
#include <string>

// The file name of a storage-side database: its kind's name and ".db"
// ("br.db", "sa.db"; another kind "Undefined.db" after an assertion).
std::string DatabaseFileName(int32_t kind);

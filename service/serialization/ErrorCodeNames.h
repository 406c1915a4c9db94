#pragma once

#include "model/json/EnumNameMap.h"

// The names of the program-wide error codes, as audit actions carry them:
// -1 "Undefined", 0 "Success", 100 "Unexpected" ... 14407. No "Count" row.
const EnumNameMap& ErrorCodeNames();

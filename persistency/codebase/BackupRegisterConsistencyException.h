#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// The backup register contradicts itself (a cabinet it names is not
// there). Constructing one logs its text at level Error.
class BackupRegisterConsistencyException : public Exception {
public:
    BackupRegisterConsistencyException(const std::string& text, int32_t code);
};

// "Technical error #504 encountered: <id>", code 101.
[[noreturn]] void ThrowMissingCabinet(int32_t id);

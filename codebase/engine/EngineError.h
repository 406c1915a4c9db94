#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

namespace xbase {

// Every failure of the engine carries one of these negative codes. The
// table layer reports them with their texts; a few have fixed meanings
// there (-340 duplicate key, -1 field update, the write-side codes).
enum class ErrorCode : int32_t {
    FieldValue = -1,        // a value does not fit its field
    CreateFile = -20,
    OpenFile = -30,
    ResizeFile = -40,
    Locked = -60,
    ReadFile = -90,
    WriteFile = -120,
    DataCorrupt = -200,
    MemoCorrupt = -210,
    IndexCorrupt = -220,
    Encrypted = -230,
    FieldNotFound = -300,
    TagNotFound = -310,
    BadExpression = -320,
    DuplicateKey = -340,
    InvalidState = -400,
    ReadOnly = -410,
    InvalidDefinition = -420,
    SyncFile = -1240,
};

// The fixed text of a code ("Unknown error" for codes not in the table).
const char* ErrorText(ErrorCode code);

// "<text> (<code>): <detail>"; Code() is the engine code.
class EngineError : public Exception {
public:
    EngineError(ErrorCode code, const std::string& detail);
    ErrorCode Error() const noexcept { return m_error; }
    const std::string& Detail() const noexcept { return m_detail; }

private:
    ErrorCode m_error;
    std::string m_detail;
};

[[noreturn]] void Fail(ErrorCode code, const std::string& detail);

}  // namespace xbase

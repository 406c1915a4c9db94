#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

struct ErrorEntry {
    ErrorCode code;
    const char* text;
};

constexpr ErrorEntry kErrors[] = {
    {ErrorCode::FieldValue, "Value does not fit the field"},
    {ErrorCode::CreateFile, "Cannot create file"},
    {ErrorCode::OpenFile, "Cannot open file"},
    {ErrorCode::ResizeFile, "Cannot change the file length"},
    {ErrorCode::Locked, "Table is in use"},
    {ErrorCode::ReadFile, "Cannot read file"},
    {ErrorCode::WriteFile, "Cannot write file"},
    {ErrorCode::DataCorrupt, "Data file is damaged"},
    {ErrorCode::MemoCorrupt, "Memo file is damaged"},
    {ErrorCode::IndexCorrupt, "Index file is damaged"},
    {ErrorCode::Encrypted, "Table is encrypted; encrypted tables are not supported"},
    {ErrorCode::FieldNotFound, "Unknown field"},
    {ErrorCode::TagNotFound, "Unknown tag"},
    {ErrorCode::BadExpression, "Invalid index expression"},
    {ErrorCode::DuplicateKey, "Duplicate key in a unique tag"},
    {ErrorCode::InvalidState, "Operation not allowed in this state"},
    {ErrorCode::ReadOnly, "Table is open read-only"},
    {ErrorCode::InvalidDefinition, "Invalid table definition"},
    {ErrorCode::SyncFile, "Cannot flush file to disk"},
};

std::string Compose(ErrorCode code, const std::string& detail) {
    std::string text = ErrorText(code);
    text += " (" + std::to_string(static_cast<int32_t>(code)) + ")";
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

}  // namespace

const char* ErrorText(ErrorCode code) {
    for (const ErrorEntry& entry : kErrors) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return "Unknown error";
}

EngineError::EngineError(ErrorCode code, const std::string& detail)
    : Exception(Compose(code, detail), static_cast<int32_t>(code)), m_error(code), m_detail(detail) {}

void Fail(ErrorCode code, const std::string& detail) {
    throw EngineError(code, detail);
}

}  // namespace xbase

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Fraction.h"
#include "base/MessageStream.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/ICodeBaseTable.h"
#include "core/logging/UnixTime.h"
#include "persistency/schema/PersistencyExceptions.h"

// What every CodeBase persistency object shares: its own environment of
// 4 MiB, the error frame of its operations and the texts of its failures.

std::unique_ptr<CodeBaseEnvironment> CreatePersistencyEnvironment();

// Runs an operation body; any failure leaves it unchanged except a
// duplicate key of a unique tag, which leaves as
// DatabaseUniqueConstraintViolationException with the same message.
template <typename Body>
decltype(auto) RunPersistencyOperation(Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        TranslateUniqueConstraintViolation();
    }
}

// NotImplementedException "<className>::<operation>".
[[noreturn]] void ThrowNotOffered(const char* className, const char* operation);
[[noreturn]] void ThrowEntityNotFoundInCodeBase(const MessageStream& message);

// Times live in Int32 fields: a time outside their range is refused with
// DatabaseLogicalException naming the field, never stored wrapped.
void SetInt32Time(ICodeBaseTable& table, int position, int64_t seconds);

// Text fields of a record just begun hold blanks, which read back as a
// text of blanks: every counted-string field of the structure starts as
// the empty text.
void StartWithEmptyTexts(ICodeBaseTable& table, const TableStructure& structure);

// How a class's Open treats files of older structures: Plain only opens
// (creating missing files); ConvertingOnRequest converts with the history
// handed to Open when there is one, else opens plainly; ConvertingAlways
// converts with the table's own history whatever Open was handed.
enum class TableOpenForm { Plain, ConvertingOnRequest, ConvertingAlways };
void OpenTableInForm(ICodeBaseTable& table, const TableStructure& structure, TableOpenForm form,
                     const TableStructureHistory* given, const TableStructureHistory* own);

// The record of an integer key on a tag: selects the tag and seeks the key
// exactly; true when found (the table then stands on it).
bool SeekInteger(ICodeBaseTable& table, const char* tagName, int32_t value);

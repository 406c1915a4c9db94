/*
 * Collects the helpers that the CodeBase persistency classes share. It creates their environment
 * and throws their exceptions for operations that are not offered or entities that are not found.
 * It also stores times with a range check, clears the text fields of a new record, seeks integer
 * keys and chooses between a converting and a plain table open.
 */
#include "persistency/codebase/PersistencyFrame.h"

#include <limits>

#include "codebase/FieldInfo.h"
#include "codebase/SearchKey.h"
#include "core/config/NotImplementedException.h"

std::unique_ptr<CodeBaseEnvironment> CreatePersistencyEnvironment() {
    // The size works out to 4 × 1048576 = 4194304 bytes.
    return CreateCodeBaseEnvironment(Fraction(4, 1) * Fraction(1048576, 1));
}

void ThrowNotOffered(const char* className, const char* operation) {
    // For example, ThrowNotOffered("Foo", "Bar") throws with the text "Foo::Bar".
    throw NotImplementedException(std::string(className) + "::" + operation);
}

void ThrowEntityNotFoundInCodeBase(const MessageStream& message) {
    throw DatabaseEntityNotFoundException(message.GetText());
}

void SetInt32Time(ICodeBaseTable& table, int position, int64_t seconds) {
    // Worked example: 2147483648, one past the Int32 maximum, is refused, while 2147483647 and
    // -2147483648 are stored unchanged.
    if (seconds > std::numeric_limits<int32_t>::max() || seconds < std::numeric_limits<int32_t>::min()) {
        MessageStream message;
        message << "Time " << seconds << " does not fit the field " << table.GetFieldByPosition(position).Name
                << " of table " << table.GetName() << " (at most 2147483647 seconds).";
        throw DatabaseLogicalException(message.GetText());
    }
    table.SetInt32(position, static_cast<int32_t>(seconds));
}

void StartWithEmptyTexts(ICodeBaseTable& table, const TableStructure& structure) {
    for (const FieldInfo& field : structure.GetFields()) {
        // Only Character fields at least 2 wide are set. Memo, numeric and narrower text fields
        // keep whatever the new record already holds.
        if (field.Type == FieldInfo::Character && field.Size >= 2) {
            table.SetString(field.Position, "");
        }
    }
}

bool SeekInteger(ICodeBaseTable& table, const char* tagName, int32_t value) {
    table.SelectTag(tagName);
    return table.SeekExact(MakeIntegerSearchKey(table, value));
}

void OpenTableInForm(ICodeBaseTable& table, const TableStructure& structure, TableOpenForm form,
                     const TableStructureHistory* given, const TableStructureHistory* own) {
    const TableStructureHistory* history = nullptr;
    // Plain never picks a history. ConvertingOnRequest with a null given history also ends in the
    // plain ReadWrite open below.
    if (form == TableOpenForm::ConvertingOnRequest) {
        history = given;
    } else if (form == TableOpenForm::ConvertingAlways) {
        history = own;
    }
    if (history != nullptr) {
        table.OpenTable(structure, *history);
    } else {
        table.OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    }
}

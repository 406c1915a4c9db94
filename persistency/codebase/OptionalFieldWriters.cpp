/*
 * Writes optional text members into a table field by position: a present value is written, an
 * absent one becomes empty text only when writeAll is set.
 */
#include "persistency/codebase/OptionalFieldWriters.h"

void SetOptionalStringField(ICodeBaseTable& table, int position, const OptionalValue<std::string>& member,
                            bool writeAll) {
    if (member.IsPresent()) {
        table.SetMemoValue(position, member.Value());
    } else if (writeAll) {
        // Without writeAll nothing is written, so a modify keeps the text already stored in that
        // field.
        table.SetMemoValue(position, "");
    }
}

void SetOptionalStringField(ICodeBaseTable& table, int position, const OptionalNonEmptyString& member,
                            bool writeAll) {
    if (member.IsSpecified()) {
        table.SetMemoValue(position, member.Get());
    } else if (writeAll) {
        table.SetMemoValue(position, "");
    }
}

void SetOptionalTextField(ICodeBaseTable& table, int position, const OptionalValue<std::string>& member,
                          bool writeAll) {
    if (member.IsPresent()) {
        table.SetString(position, member.Value());
    } else if (writeAll) {
        table.SetString(position, "");
    }
}

void WriteOptionalTextField(ICodeBaseTable& table, int position,
                            const OptionalValue<OptionalNonEmptyString>& member, bool writeAll) {
    if (member.IsPresent() || writeAll) {
        // Get() refuses an unspecified text.
        table.SetString(position, member.Value().Get());
    }
}

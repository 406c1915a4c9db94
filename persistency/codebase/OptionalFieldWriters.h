#pragma once

#include <string>

#include "codebase/ICodeBaseTable.h"
#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"

// Writers of optional text members. A present member is written; an absent
// one is written as the empty text when writeAll is set and left alone
// otherwise.

// Into a memo field.
void SetOptionalStringField(ICodeBaseTable& table, int position, const OptionalValue<std::string>& member,
                            bool writeAll);
// Into a memo field; an unspecified text counts as absent.
void SetOptionalStringField(ICodeBaseTable& table, int position, const OptionalNonEmptyString& member,
                            bool writeAll);
// Into a counted-string field.
void SetOptionalTextField(ICodeBaseTable& table, int position, const OptionalValue<std::string>& member,
                          bool writeAll);
// Into a counted-string field. With writeAll an absent or unspecified
// member fails with the "not specified" error of the text type: names and
// passwords must be given to a new record.
void WriteOptionalTextField(ICodeBaseTable& table, int position,
                            const OptionalValue<OptionalNonEmptyString>& member, bool writeAll);

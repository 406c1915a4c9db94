#pragma once

#include <cstddef>
#include <string>

// The number of characters of a UTF-8 text (continuation bytes not counted).
size_t Utf8CharacterCount(const std::string& text);

// Refuses a text longer than its column with db::CheckConstraintException
// "<table>.<column> is longer than <limit>", the text the schema's own check
// gives. Statements whose back-end would store the text cut (MySQL's
// skipping inserts) check first.
void RequireTextLength(const std::string& table, const char* column, const std::string& text, size_t limit);

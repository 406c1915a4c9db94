/*
 * Measures text in characters, not bytes, before a column limit is applied.
 */
#include "persistency/sql/TextLength.h"

#include "db/DbExceptions.h"

size_t Utf8CharacterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a character: "é" is 0xC3 0xA9, only 0xC3 counts,
        // giving 1.
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
    }
    return count;
}

void RequireTextLength(const std::string& table, const char* column, const std::string& text, size_t limit) {
    if (Utf8CharacterCount(text) > limit) {
        throw db::CheckConstraintException(table + "." + column + " is longer than " + std::to_string(limit));
    }
}

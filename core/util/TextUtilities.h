#pragma once

#include <cstdint>
#include <string>

// Small stateless helpers on UTF-8 texts. UTF-16 texts (std::u16string)
// exist only where a caller converts explicitly.

// Malformed input never fails: invalid UTF-8 sequences and lone surrogates
// become U+FFFD. Empty input gives empty output.
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
// True when the text holds a character outside ASCII.
bool HasNonAsciiCharacters(const std::u16string& text);

// Letter case of ASCII letters only; other bytes stay as they are.
std::string ToUpperCopy(const std::string& text);
std::string ToLowerCopy(const std::string& text);
// Through the classic locale's character table (the program never changes
// its global locale), so also ASCII letters only.
std::string ToUpperByLocale(const std::string& text);
std::string ToLowerByLocale(const std::string& text);
void MakeLowerByLocale(std::string& text);

// Mode 0: bytes compared as unsigned up to the first NUL; -1, 0 or 1.
// Modes 1 and 2: ASCII letters folded, full lengths; a prefix sorts first
// (the result is then the length difference). Other modes throw 105.
int32_t CompareStrings(const std::string& a, const std::string& b, int32_t mode);

extern const std::string kTrueString;   // "true"
extern const std::string kFalseString;  // "false"
// "true" in any letter case, no trimming.
bool IsTrueString(const std::string& text);
const std::string& BoolToString(bool flag);

// Splits at the first '='. Without one the name is the whole text, the value
// is left untouched and the result is false. Nothing is trimmed.
bool SplitKeyValue(const std::string& text, std::string& name, std::string& value);

// The set holds the bytes to strip (callers pass " \t\r\n").
std::string Trim(const std::string& text, const std::string& set);
std::string TrimRight(const std::string& text, const std::string& set);

// C-style escapes for messages; other unprintable bytes as \xHH.
std::string EscapeString(const std::string& text);
// Keeps the start and the end around ".." so the result fits the limit;
// texts within the limit and limits of 4 or less are left alone.
std::string AbbreviateMiddle(const std::string& text, size_t limit);
// Every "\n", then every "\r", becomes the replacement.
std::string ReplaceLineBreaks(const std::string& text, const std::string& replacement);

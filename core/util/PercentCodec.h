#pragma once

#include <string>

// Percent escaping for URIs and form data. 'A'-'Z', 'a'-'z', '0'-'9', '-',
// '.', '_' and '~' are never escaped; escapes use upper-case digits.

// Encodes from source up to sourceEnd (or the first NUL when sourceEnd is
// null) into output, which must hold 3 bytes per source byte plus one (6 per
// line break when normaliseLineBreaks is set). Returns the position of the
// terminating NUL; a null output, or output == source, writes nothing and
// returns null. extraSafe (may be null) lists more bytes to copy unescaped.
char* PercentEncode(const char* source, const char* sourceEnd, char* output, bool spaceAsPlus,
                    bool normaliseLineBreaks, const char* extraSafe);
// The same into a text sized by itself.
std::string PercentEncodeText(const std::string& source, bool spaceAsPlus,
                              bool normaliseLineBreaks, const char* extraSafe);

// Decodes the NUL-terminated text in place; broken escapes stay as they are.
// Returns the new end.
char* PercentDecodeInPlace(char* text, bool plusAsSpace);
// Decodes a copy with plus as space, up to its first NUL.
std::string PercentDecode(const std::string& text);

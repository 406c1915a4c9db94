#pragma once

#include <string>
#include <string_view>

// Text from outside (a peer's names, replies and error texts) as it may be
// shown to a person: in a message, a log line or on a terminal.

// True for UTF-8 text without control characters (C0, DEL, C1) and without
// the invisible marks that reorder what follows (bidirectional embeddings,
// overrides and isolates): what is shown is then what is stored.
bool IsPrintableText(std::string_view text);

// The text with each control character, each byte that is not part of valid
// UTF-8 and each reordering mark shown as "?".
std::string PrintableText(std::string_view text);

// The text on one line: carriage returns and line feeds become blanks, tabs
// stay, every other C0 control byte and DEL is shown as "?". Other bytes
// pass unchanged, so text in any 8-bit encoding keeps its letters.
std::string WithoutControlBytes(std::string_view text);

#pragma once

#include <optional>
#include <string>

// The text of one trace entry as the "Protocol" log may show it: the values
// of secret query parameters (password, passphrase, token, visa and any
// "...key") replaced by as many "*", "Authorization" and
// "Proxy-Authorization" values by "***", a URL's password by "***", and CR
// and LF removed. None for a text that mentions "PASS" (left out whole).
std::optional<std::string> MaskTraceText(const std::string& text);

// Adds a query parameter name whose value the trace hides as well (exact
// name, letter case ignored), for peers that take secrets under names of
// their own. Thread-safe; names stay for the life of the process.
void AddSecretTraceParameterName(const std::string& name);

#pragma once

#include <string>

// True when the text is PEM and every block in it is an X.509 certificate
// that OpenSSL can read; at least one block is required. On refusal
// `reason` says what was wrong.
bool IsPemCertificateText(const std::string& text, std::string& reason);

#pragma once

// Initialises the SOAP runtime's TLS layer once for the process: the crypto
// library with its ciphers and digests, its error strings and the random
// generator; then the TLS library's own error strings. Safe to call again.
void InitializeSoapTlsRuntime();

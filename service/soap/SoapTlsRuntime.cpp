#include "service/soap/SoapTlsRuntime.h"

#include <openssl/ssl.h>
#include <stdsoap2.h>

void InitializeSoapTlsRuntime() {
    soap_ssl_init();
    // The runtime loads the crypto library's strings; the texts of TLS
    // failures that the sessions log come from the TLS library's table.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

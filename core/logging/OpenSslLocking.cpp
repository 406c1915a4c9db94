#include "core/logging/OpenSslLocking.h"

#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include <mutex>

namespace {

void InstallLocking() {
    // OpenSSL 3 locks its shared state itself: CRYPTO_num_locks() is 1 and
    // the locking-callback setters are empty macros. Initialising the
    // library here still makes the first use from several threads safe.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

}  // namespace

void EnsureOpenSslLocking() {
    static std::once_flag once;
    std::call_once(once, &InstallLocking);
}

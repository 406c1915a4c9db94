#include "net/http/ConnectionNotMadeException.h"

#include "net/http/TransferTimedOutException.h"

namespace {

// The program's codes of a failed name look-up (host, proxy) and of a
// refused connection, also where they were raised without this class.
constexpr int32_t kHostNotResolved = 205;
constexpr int32_t kProxyNotResolved = 207;
constexpr int32_t kConnectionRefused = 209;

}  // namespace

bool RequestNeverLeft(const std::exception& failure) {
    if (dynamic_cast<const ConnectionNotMadeException*>(&failure) != nullptr) return true;
    if (const auto* timedOut = dynamic_cast<const TransferTimedOutException*>(&failure)) {
        return !timedOut->RequestSent();
    }
    if (const auto* lost = dynamic_cast<const NoConnectionException*>(&failure)) {
        const int32_t code = lost->Code();
        return code == kHostNotResolved || code == kProxyNotResolved || code == kConnectionRefused;
    }
    return false;
}

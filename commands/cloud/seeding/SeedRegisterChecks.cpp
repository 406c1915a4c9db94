/*
 * Stops a seeding command early when the home node's restore service is not available, printing a
 * notice for the operator before it throws.
 */
#include "commands/cloud/seeding/SeedRegisterChecks.h"

#include <iostream>

#include "base/Exception.h"
#include "service/restore/RestoreServiceConnection.h"

void RequireRestoreServiceReady(const StorageNodeEndpoint& home, const ProxySettings& proxy) {
    // Only the home node's primary address is asked, not its address list, and true is passed as
    // the second argument.
    if (IsRestoreServiceAvailable(home.Address.ToString(), true, proxy)) return;
    std::cout << '\n'
              << "There was a problem with transferring data from/to a storage node.\n"
                 "The possible reason can be the fact that your storage node software requires an update.\n"
                 "Please ask your service provider to update the storage node software on which the device is "
                 "hosted.\n"
              << '\n'
              << std::flush;
    ThrowException101(MessageStream() << "Home node version is obsolete.");
}

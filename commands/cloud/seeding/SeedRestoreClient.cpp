/*
 * Builds the JSON-RPC client of the home node's restore service that the seeding commands use to
 * read the backup register. It picks an address, fills in connection settings and wraps a
 * two-worker channel in a SyncClient with the account's name and password.
 */
#include "commands/cloud/seeding/SeedRestoreClient.h"

#include "core/config/PublishedIdentity.h"
#include "net/addressing/AddressPickers.h"
#include "service/json/JsonRpcChannel.h"
#include "service/restore/RestoreServiceConnection.h"

namespace {

constexpr std::size_t kSeedRestoreWorkers = 2;
constexpr int32_t kSeedRestoreFirstAvailable = 1;

}  // namespace

std::unique_ptr<RestoreManager::SyncClient> MakeSeedRestoreClient(const StorageNodeEndpoint& home,
                                                                  const std::string& name,
                                                                  const std::string& password,
                                                                  const ProxySettings& proxy) {
    std::string address = home.Address.ToString();
    // With an address list, the picker's choice replaces the primary address; with an empty list
    // the primary address is used.
    if (!home.AddressList.empty()) {
        AvailableAddressPicker picker(kSeedRestoreFirstAvailable, proxy);
        address = picker.Pick(home.AddressList).ToString();
    }
    JsonRpcConnectionSettings settings;
    settings.url = "https://" + address + RestoreServiceConnectionFactory::kEndpointPath;
    settings.proxy = proxy;
    // Fraction(2 * 60, 1) is 120 seconds per request.
    settings.timeLimit = Fraction(2 * 60, 1);
    settings.attemptsLimit = 3;
    settings.trustedCertificates = GetPublishedBrandingIdentityPair();
    return std::make_unique<RestoreManager::SyncClient>(
        std::make_unique<JsonRpcChannel>(kSeedRestoreWorkers, settings), name, password);
}

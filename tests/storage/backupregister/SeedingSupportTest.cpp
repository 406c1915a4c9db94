// The seeding commands' building blocks.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/management/CommunicationEndpoints.h"
#include "storage/backupregister/SeedingSupport.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

// Answers the storage lookup only; S1 is unknown.
class StorageLookup : public ICommunicationEndpointProvider {
public:
    // The stub keeps the attempts limit it was given and throws for S1; for any other storage it
    // fills only Family, Guid and Password.
    void GetStorageEndpoint(const std::string& storageGuid, uint64_t attemptsLimit,
                            CommunicationEndpoint& endpoint) override {
        lastAttempts = attemptsLimit;
        if (storageGuid == "S1") throw std::runtime_error("storage S1 is not known");
        endpoint.Family = "WEBDAVS";
        endpoint.Guid = storageGuid;
        endpoint.Password = "secret";
    }
    void GetHomeEndpoint(CommunicationEndpoint&) override {}
    void GetGatewayInfo(GatewayInfo&) override {}
    void GetCabsEndpoint(int32_t, CommunicationEndpoint&) override {}
    void GetUpdatesEndpoint(CommunicationEndpoint&, std::string&) override {}
    void RequestUpdatePackagesEndpointByBranding(const std::string&, const std::string&,
                                                 CommunicationEndpoint&) override {}
    void GetBrandingEndpoint(CommunicationEndpoint&) override {}
    void GetWebBrandingEndpoint(CommunicationEndpoint&) override {}
    void GetScreenshotsEndpoint(CommunicationEndpoint&) override {}
    std::unique_ptr<IForwardIterator<std::string>> GetAccountNodes() override { return nullptr; }
    bool IsCustomBrandingEnabled() override { return false; }
    void GetDeviceConfigEndpoint(CommunicationEndpoint&) override {}

    uint64_t lastAttempts = 0;
};

}  // namespace

TEST(SeedingSupport, ResolverFillsTheEndpointOrNamesTheStorageThatFailed) {
    StorageLookup lookup;
    // The resolver is built with -1, and the test later expects the lookup to see UINT64_MAX, so
    // the signed -1 reaches the lookup as the largest unsigned attempts limit.
    StorageEndpointResolver resolver(lookup, -1);
    const StorageNodeEndpoint endpoint = resolver("S2");
    EXPECT_EQ(endpoint.Guid, "S2");
    EXPECT_EQ(lookup.lastAttempts, UINT64_MAX);
    try {
        // A lookup failure is not passed through as is: the resolver wraps it in
        // UnresolvedEndpointException.
        resolver("S1");
        FAIL() << "an unknown storage must fail";
    } catch (const UnresolvedEndpointException& failure) {
        // The wrapped failure carries code 212 and a message made of the storage name in quotes,
        // then " : ", then the lookup's own text.
        EXPECT_EQ(failure.Code(), 212);
        EXPECT_EQ(std::string(failure.what()),
                  "Failed to resolve storage endpoint with name \"S1\" : storage S1 is not known");
    }
}

TEST(SeedingSupport, RemoteCatalogsFactoryTakesTheReadOnlyFlag) {
    StorageNodeEndpoint endpoint;
    endpoint.Family = "FS";
    endpoint.Address.Host = "/nonexistent-seed-root";
    // A first argument of 1 makes the catalogs read-only, so creating a folder through a legacy
    // catalog throws even though the FS root does not exist.
    auto readOnly = MakeRemoteCatalogsFactory(1, BrandingIdentityPair());
    EXPECT_THROW(readOnly->CreateLegacyCatalog(endpoint)->CreateFolder("x"), Exception);
    // With 0 the catalog is writable, and the test only checks that it is created.
    auto writable = MakeRemoteCatalogsFactory(0, BrandingIdentityPair());
    EXPECT_NE(writable->CreateLegacyCatalog(endpoint), nullptr);
}

/*
 * Checks a cabinet register that reads its cabinets live from a fake restore service over TLS. The
 * fixture makes a fresh CA and server key, publishes the CA as the trusted identity and starts a
 * fake server with one plain and one TLS port, with device "device-7" registered. SetCabinets
 * fills the server's EnumerateCabinets answer. Client connects a SyncClient to the TLS port, and
 * each test wraps that client in CabinetPersistencyLiveBR. The destructor publishes an empty
 * identity pair again.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/PublishedIdentity.h"
#include "tests/support/FakeClock.h"
#include "net/http/CurlInitializer.h"
#include "persistency/codebase/BackupRegisterConsistencyException.h"
#include "service/restore/RestoreServiceConnection.h"
#include "storage/livebr/CabinetPersistencyLiveBR.h"
#include "core/config/NotImplementedException.h"
#include "service/restore/RestoreSyncClient.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/model/LogCapture.h"

using namespace RestoreManager;

namespace {

// The live register served by the fake restore service over TLS.
class LiveRegisterTest : public testing::Test {
protected:
    LiveRegisterTest() {
        // Static, so curl is set up once for the whole process, not once per fixture.
        static CurlInitializer curl;
        const ServerPki pki = NewServerPki();
        BrandingIdentityPair trusted;
        trusted.first = pki.caPem;
        PublishBrandingIdentityPair(trusted);
        // The server is given its key only as a file path, so the PEM must be on disk before the
        // server is made.
        std::ofstream(m_folder.File("server.pem")) << pki.serverPem;
        FakeServerOptions options;
        options.plainPorts = 1;
        options.tlsPorts = 1;
        options.keyFile = m_folder.File("server.pem");
        options.requestLogFile = m_folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
        // These credentials match Client's default password; a Client made with another password
        // will not match them.
        m_server->Restore().SetDevice("device-7", "pass word");
    }
    ~LiveRegisterTest() override { PublishBrandingIdentityPair(BrandingIdentityPair()); }

    // Always the first TLS port, so clients never use the plain port.
    std::string NodeAddress() const { return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]); }

    std::unique_ptr<IRestoreServiceManager> Client(const std::string& password = "pass word") {
        StorageNodeEndpoint endpoint;
        endpoint.AddressList = NodeAddress();
        return std::make_unique<SyncClient>(
            RestoreServiceConnectionFactory::Default().CreateConnection(endpoint, ProxySettings()), "device-7",
            password);
    }

    // Each pair is (id, location): id 0 leaves out "Id" and an empty location leaves out
    // "Location". Size is 100 plus the index, so the third cabinet gets 102. Cabinets beyond the
    // end of flags get no "Flags" at all.
    void SetCabinets(const std::vector<std::pair<int, std::string>>& cabinets, const std::vector<std::string>& flags = {}) {
        Json::Value items(Json::arrayValue);
        for (size_t i = 0; i < cabinets.size(); ++i) {
            Json::Value item;
            if (cabinets[i].first != 0) item["Id"] = cabinets[i].first;
            item["BlockType"] = "GeneralPurpose";
            item["Size"] = 100 + int(i);
            if (!cabinets[i].second.empty()) item["Location"] = cabinets[i].second;
            // Flag names, comma-separated in the table, travel as an array.
            if (i < flags.size()) {
                Json::Value names(Json::arrayValue);
                std::stringstream list(flags[i]);
                for (std::string name; std::getline(list, name, ',');) names.append(name);
                item["Flags"] = names;
            }
            items.append(item);
        }
        m_server->Restore().SetList("EnumerateCabinets", items);
    }
    static std::vector<int> Ids(IForwardIterator<CabinetInfo>& iterator) {
        std::vector<int> ids;
        // A cabinet without an Id is recorded as -1.
        for (CabinetInfo cabinet; iterator.Next(cabinet);) ids.push_back(cabinet.Id.IsPresent() ? cabinet.Id.Value() : -1);
        return ids;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<FakeServer> m_server;
};

TEST_F(LiveRegisterTest, LookupsReloadOnAMissAndEnumerationsAreSorted) {
    // The {0, ""} entry is a cabinet with neither an id nor a location.
    SetCabinets({{30, "/b"}, {0, ""}, {10, "/a"}, {20, "/b"}});
    auto client = Client();
    CabinetPersistencyLiveBR persistency(client.get());
    EXPECT_TRUE(persistency.CabinetExists(20));
    EXPECT_FALSE(persistency.CabinetExists(15));  // between two ids: nothing
    EXPECT_EQ(persistency.GetCabinetInfo(10).Location.Value().Get(), "/a");
    try {
        // 99 is still missing after the reload, so the lookup throws code 504 with the id.
        persistency.GetCabinetInfo(99);
        FAIL() << "no exception";
    } catch (const BackupRegisterConsistencyException& failure) {
        EXPECT_STREQ(failure.what(), "Technical error #504 encountered: 99");
    }
    // A cabinet added since is found after the miss reloads.
    SetCabinets({{30, "/b"}, {10, "/a"}, {20, "/b"}, {40, "/c"}});
    EXPECT_TRUE(persistency.CabinetExists(40));

    SetCabinets({{30, "/b"}, {0, ""}, {10, "/a"}, {20, "/b"}});
    // The id-less cabinet is back in the list. Ids come out sorted, with the id-less one (-1)
    // last.
    EXPECT_EQ(Ids(*persistency.EnumerateAllCabinets()), (std::vector<int>{10, 20, 30, -1}));
    std::vector<std::string> locations;
    auto texts = persistency.GetLocations();
    for (std::string text; texts->Next(text);) locations.push_back(text);
    // "/b" is held by two cabinets but appears once, and the cabinet without a location adds
    // nothing.
    EXPECT_EQ(locations, (std::vector<std::string>{"/a", "/b"}));
}

TEST_F(LiveRegisterTest, ActualCabinetsSkipThoseToBeCleaned) {
    // Only cabinet 3 carries neither ToBeCleaned nor NotCleanedEverywhere; its two flags arrive as
    // a two-element array.
    SetCabinets({{1, "/a"}, {2, "/a"}, {3, "/a"}}, {"ToBeCleaned", "NotCleanedEverywhere", "Defragmented,Present"});
    auto client = Client();
    CabinetPersistencyLiveBR persistency(client.get());
    EXPECT_EQ(Ids(*persistency.EnumerateActualCabinets()), std::vector<int>{3});
    EXPECT_EQ(Ids(*persistency.EnumerateAllCabinets()).size(), 3u);
}

TEST_F(LiveRegisterTest, ChangingOperationsAreRefused) {
    auto client = Client();
    CabinetPersistencyLiveBR persistency(client.get());
    try {
        persistency.PackCabinets();
        FAIL() << "no exception";
    } catch (const NotImplementedException& failure) {
        // The text names the class and the method that refused.
        EXPECT_STREQ(failure.what(), "CabinetPersistencyLiveBR::PackCabinets");
    }
    EXPECT_THROW(persistency.CreateCabinet(CabinetInfo()), NotImplementedException);
    EXPECT_THROW(persistency.UpdateCabinetLocation(1, "/x"), NotImplementedException);
}

}  // namespace

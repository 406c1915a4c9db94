// The two seeding commands' working layers against a WebDAV node
// (bench/seeding/seeding_bench.py drives both and puts curl beside them):
//     bench_seeding upload SEED_CABS HOST:PORT PATH THREADS
//         every cabinet of a seed's cabinet folder uploaded as seeds.upload's
//         location uploader does it: a size check on the target, then the
//         cabinet synchronizer with THREADS workers; prints SECONDS.
//     bench_seeding download HOST:PORT PATH DESTINATION THREADS
//         one location's cabinet folder copied into a seed folder through
//         seed.download's location synchronization; prints SECONDS.
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commands/cloud/seeding/SeedSynchronization.h"
#include "net/http/CurlInitializer.h"
#include "net/management/CommunicationEndpoints.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "tests/support/RefusingEndpointProvider.h"

namespace {

double SeedingBenchSeconds(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

StorageNodeEndpoint SeedingBenchEndpoint(const std::string& address, const std::string& path) {
    StorageNodeEndpoint endpoint;
    endpoint.Family = "WEBDAV";
    endpoint.Address = NetworkAddress::Parse(address);
    endpoint.Path = path;
    return endpoint;
}

// The node's cabinet folder, a new catalog for each worker.
class SeedingBenchTarget : public ICabinetCatalogSource {
public:
    SeedingBenchTarget(std::shared_ptr<RemoteCatalogsFactory> remote, StorageNodeEndpoint endpoint)
        : m_remote(std::move(remote)), m_endpoint(std::move(endpoint)) {}
    CatalogPtr CreateCatalog() override { return m_remote->CreateCatalog(m_endpoint); }

private:
    std::shared_ptr<RemoteCatalogsFactory> m_remote;
    StorageNodeEndpoint m_endpoint;
};

class SeedingBenchListener : public CabinetSynchronizationListener {
public:
    void OnCabinetCommitted(const CabinetInfo&) override { ++committed; }
    void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) override {
        std::cerr << "refused " << cabinet.Id.Value() << ": " << code << " " << text << "\n";
        ++refused;
    }
    std::atomic<int> committed{0}, refused{0};
};

int RunUploadBench(char** argv) {
    auto remote = std::make_shared<RemoteCatalogsFactory>(0);
    auto target = std::make_shared<SeedingBenchTarget>(remote, SeedingBenchEndpoint(argv[3], argv[4]));
    auto listener = std::make_shared<SeedingBenchListener>();
    const auto started = std::chrono::steady_clock::now();
    {
        CabinetLocator seedStore(std::make_shared<CrashProofLocalFileSystem>(SharedPath(argv[2])));
        TransferCallbackHolder holder(target);
        CabinetLocator onNode(target->CreateCatalog());
        CabinetSynchronizer synchronizer(&holder, nullptr, std::stoull(argv[5]), "bench");
        auto seeded = seedStore.EnumerateCabinets(SearchScope::AllLocations, nullptr);
        CabinetInfo cabinet;
        while (seeded && seeded->Next(cabinet)) {
            int64_t size = 0;
            if (onNode.GetCabinetSize(cabinet, &size) && size == cabinet.Size) continue;
            synchronizer.SynchronizeCabinet(cabinet, seedStore.OpenCabinet(cabinet), listener);
        }
        synchronizer.WaitForCompletion();
    }
    std::cout << SeedingBenchSeconds(started) << "\n";
    std::cerr << listener->committed << " cabinets uploaded\n";
    return listener->refused == 0 ? 0 : 1;
}

int RunDownloadBench(char** argv) {
    testsupport::RefusingEndpointProvider nodes;
    std::ostringstream progress;
    SeedSynchronizer synchronizer(std::make_shared<RemoteCatalogsFactory>(1), nodes, std::stoull(argv[5]), progress);
    const auto started = std::chrono::steady_clock::now();
    const bool copied = synchronizer.SynchronizeLocation("Storage node bench", argv[4],
                                                         SeedingBenchEndpoint(argv[2], argv[3]));
    std::cout << SeedingBenchSeconds(started) << "\n";
    return copied ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    CurlInitializer curl;
    if (mode == "upload" && argc == 6) return RunUploadBench(argv);
    if (mode == "download" && argc == 6) return RunDownloadBench(argv);
    std::cerr << "usage: bench_seeding upload SEED_CABS HOST:PORT PATH THREADS\n"
                 "       bench_seeding download HOST:PORT PATH DESTINATION THREADS\n";
    return 2;
}

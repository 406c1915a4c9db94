// The two storage-node commands that move the most bytes, at their working
// layer (bench/storagenode/storagenode_bench.py drives both and puts tools
// beside them):
//     bench_storagenode validate STORAGE POCKET
//         every account folder of STORAGE through the cabinet check twice:
//         a first pass that validates all, a second that the checked lists
//         spare; prints "first SECONDS" and "again SECONDS".
//     bench_storagenode copy HOST:PORT PATH ACCOUNT DESTINATION POCKET THREADS
//         one account's cabinet folder copied from a WebDAV node through the
//         validating source catalogs, as accounts.data.copy does (its
//         loggers set up as the program's, the logs below POCKET-logs);
//         prints SECONDS.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "commands/storagenode/AccountCabinetsCheck.h"
#include "commands/storagenode/SourceCatalogFactory.h"
#include "core/config/LogTarget.h"
#include "core/logging/ILogger.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "net/http/CurlInitializer.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/sync/CatalogSynchronizer.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// One pass of the cabinet check over every account folder; the bad count.
int64_t CheckStorageBench(const std::string& storage, const std::string& pocket) {
    int64_t bad = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storage)) {
        if (!entry.is_directory()) continue;
        const std::string folder = entry.path().filename().string();
        bad += AccountCabinetsCheck(folder.substr(0, folder.rfind('_')), storage, pocket, folder, false).Run();
    }
    return bad;
}

class BenchTargetFactory : public ICatalogFactory {
public:
    explicit BenchTargetFactory(std::string root) : m_root(std::move(root)) {}
    CatalogPtr CreateCatalog(const std::string&) override {
        return std::make_shared<CrashProofLocalFileSystem>(SharedPath(m_root));
    }

private:
    std::string m_root;
};

int RunValidateBench(const std::string& storage, const std::string& pocket) {
    auto started = std::chrono::steady_clock::now();
    const int64_t bad = CheckStorageBench(storage, pocket);
    std::cout << "first " << SecondsSince(started) << "\n";
    started = std::chrono::steady_clock::now();
    CheckStorageBench(storage, pocket);
    std::cout << "again " << SecondsSince(started) << "\n";
    if (bad != 0) std::cerr << bad << " bad cabinets\n";
    return bad == 0 ? 0 : 1;
}

// The loggers as the program sets them up: the "Protocol" one writes only
// into a folder that exists, and here none does, as on most nodes.
void ConfigureProgramLikeLoggers(const std::string& logs) {
    SetDefaultLogsFolder([logs] { return logs; });
    Logger::Configure(DefaultLogger(), "", LogTarget(LogLevel::Warning), "");
    LogTarget protocol(LogLevel::Warning);
    protocol.createFolder = false;
    Logger::Configure(ProtocolLogger(), "Protocol", protocol, "");
}

int RunCopyBench(char** argv) {
    CurlInitializer curl;
    ConfigureProgramLikeLoggers(std::string(argv[6]) + "-logs");
    StorageNodeEndpoint endpoint;
    endpoint.Family = "WEBDAV";
    endpoint.Address = NetworkAddress::Parse(argv[2]);
    endpoint.Path = argv[3];
    RemoteCatalogsFactory remoteFactory(1);
    const auto started = std::chrono::steady_clock::now();
    auto synchronizer = CreateCatalogSynchronizer(
        std::make_shared<AccountSourceCatalogFactory>(&remoteFactory, endpoint, argv[4], argv[6]),
        std::make_shared<BenchTargetFactory>(argv[5]));
    synchronizer->CloseWritersAside();
    synchronizer->Run(std::stoull(argv[7]));
    std::cout << SecondsSince(started) << "\n";
    if (synchronizer->GetStatus() != ICatalogSynchronizer::Status::Finished) {
        std::cerr << "copy failed: " << synchronizer->GetErrorMessage() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "validate" && argc == 4) return RunValidateBench(argv[2], argv[3]);
    if (mode == "copy" && argc == 8) return RunCopyBench(argv);
    std::cerr << "usage: bench_storagenode validate STORAGE POCKET\n"
                 "       bench_storagenode copy HOST:PORT PATH ACCOUNT DESTINATION POCKET THREADS\n";
    return 2;
}

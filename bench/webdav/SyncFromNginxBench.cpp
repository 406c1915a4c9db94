// Copies a WebDAV tree into a local folder with the catalog synchronizer
// and prints the wall time (bench/webdav/sync_bench.py drives it).
//     bench_sync_from_nginx BASE_URL DESTINATION THREADS
#include <chrono>
#include <iostream>
#include <memory>

#include "net/http/CurlHttpRequest.h"
#include "net/http/CurlInitializer.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/sync/CatalogSynchronizer.h"
#include "storage/webdav/WebDavCatalog.h"

namespace {

// Builds the catalog for either side of the synchronizer. With remote set, it is a WebDAV catalog
// rooted at m_root over a curl connection; otherwise it is a crash-proof local file system with
// m_root as its path. The name passed to CreateCatalog is ignored.
class SyncBenchFactory : public ICatalogFactory {
public:
    SyncBenchFactory(std::string root, bool remote) : m_root(std::move(root)), m_remote(remote) {}
    CatalogPtr CreateCatalog(const std::string&) override {
        if (!m_remote) return std::make_shared<CrashProofLocalFileSystem>(SharedPath(m_root));
        auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                                 ClientCertificateFiles());
        auto connection = std::make_shared<CurlHttpRequest>(settings, TlsVerificationMode::NoVerification,
                                                            std::set<std::string>(), "", "", Fraction(0, 1), true);
        return std::make_shared<WebDavCatalog>(MakeWebDavLink(connection, {m_root}, settings));
    }

private:
    std::string m_root;
    bool m_remote;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_sync_from_nginx BASE_URL DESTINATION THREADS\n";
        // Exit status 2 means wrong usage and 1 means the synchronization failed, so the driving
        // script can tell them apart.
        return 2;
    }
    // Declared before the synchronizer, so it is destroyed after it at the end of main.
    CurlInitializer curl;
    // The clock starts before the synchronizer and its catalogs are created, so their setup counts
    // in the printed time along with Run.
    const auto started = std::chrono::steady_clock::now();
    auto synchronizer = CreateCatalogSynchronizer(std::make_shared<SyncBenchFactory>(argv[1], true),
                                                  std::make_shared<SyncBenchFactory>(argv[2], false));
    // argv[3] is the thread count. std::stoull throws on text that is not a number, ending the
    // program before any time is printed.
    synchronizer->Run(std::stoull(argv[3]));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The time is printed even when synchronization failed; only the exit status marks the
    // failure.
    std::cout << seconds << "\n";
    if (synchronizer->GetStatus() != ICatalogSynchronizer::Status::Finished) {
        std::cerr << "synchronization failed: " << synchronizer->GetErrorMessage() << "\n";
        return 1;
    }
    return 0;
}

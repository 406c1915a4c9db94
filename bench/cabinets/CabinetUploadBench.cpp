// Uploads every cabinet file of a local folder (names as the cabinet file
// names) to a WebDAV base with the cabinet synchronizer and prints the wall
// time (bench/cabinets/upload_bench.py drives it).
//     bench_cabinet_upload SOURCE_FOLDER BASE_URL THREADS
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

#include "net/http/CurlHttpRequest.h"
#include "net/http/CurlInitializer.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/catalog/LocalFileDataStream.h"
#include "storage/webdav/WebDavCatalog.h"

namespace {

// Builds a WebDAV catalog at the base URL on a fresh connection, with TLS verification off, for
// each catalog the synchronizer asks for.
class UploadBenchSource : public ICabinetCatalogSource {
public:
    explicit UploadBenchSource(std::string base) : m_base(std::move(base)) {}
    CatalogPtr CreateCatalog() override {
        auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                                 ClientCertificateFiles());
        auto connection = std::make_shared<CurlHttpRequest>(settings, TlsVerificationMode::NoVerification,
                                                            std::set<std::string>(), "", "", Fraction(0, 1), true);
        return std::make_shared<WebDavCatalog>(MakeWebDavLink(connection, {m_base}, settings));
    }

private:
    std::string m_base;
};

// Counts committed and refused cabinets; the counters are atomic, so they stay correct if
// callbacks arrive on different threads.
class UploadBenchListener : public CabinetSynchronizationListener {
public:
    void OnCabinetCommitted(const CabinetInfo&) override { ++committed; }
    void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) override {
        // Each refusal is printed with its code and text, so a failing run shows why.
        std::cerr << "refused " << cabinet.Id.Value() << ": " << code << " " << text << "\n";
        ++refused;
    }
    std::atomic<int> committed{0}, refused{0};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_cabinet_upload SOURCE_FOLDER BASE_URL THREADS\n";
        return 2;
    }
    CurlInitializer curl;
    TransferCallbackHolder holder(std::make_shared<UploadBenchSource>(argv[2]));
    auto listener = std::make_shared<UploadBenchListener>();
    const auto started = std::chrono::steady_clock::now();
    {
        // THREADS is parsed with stoull, which throws on text that is not a number; the scope puts
        // the synchronizer's destruction inside the timing.
        CabinetSynchronizer synchronizer(&holder, nullptr, std::stoull(argv[3]), "bench");
        for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
            CabinetInfo cabinet;
            // Files whose names do not parse as cabinet file names are skipped.
            if (!CabinetFileName::Parse(entry.path().filename().string(), cabinet)) continue;
            // The size comes from the file system entry, not from the cabinet name.
            cabinet.Size = int64_t(entry.file_size());
            synchronizer.SynchronizeCabinet(cabinet, std::make_shared<LocalFileDataStream>(entry.path().string(), LocalFileDataStream::Read),
                                            listener);
        }
        // Waits for every queued upload before the scope ends, so the timing covers all transfers.
        synchronizer.WaitForCompletion();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Prints only the seconds, for the driving script to read.
    std::cout << seconds << "\n";
    // The exit status is 1 when any cabinet was refused, even though the time is still printed.
    return listener->refused == 0 ? 0 : 1;
}

// Commit and restore of one large register table through the component
// synchronizer into a local catalog, beside `gzip -c` of the same bytes,
// the per-record CRC alone, and the sort of large remote listings.
//
//   bench_backupregister FOLDER [MIB] [WEBDAV_BASE_URL]
//
// FOLDER must be empty or missing; MIB defaults to 1024. With a WebDAV base
// URL (bench/backupregister/register_bench.py starts nginx for it) the
// register goes there instead of into a local catalog.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SortedFileList.h"
#include "net/http/CurlHttpRequest.h"
#include "net/http/CurlInitializer.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/webdav/LegacyWebDavCatalog.h"
#include "storage/webdav/WebDavCatalog.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time since `start`, in seconds as a double, measured on the steady clock so that changes
// to the system time cannot bend the figures.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Gives the synchronizer a crash-proof local catalog rooted at one folder; the commit uses it for
// the source table and the restore for the empty target.
class BenchFolderSource : public ICatalogSource {
public:
    explicit BenchFolderSource(std::string root) : m_root(std::move(root)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        // Creates the root first, and nothing happens if it already exists; main never creates the
        // restore folder, so the restore depends on this call.
        fs::create_directories(m_root);
        return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_root);
    }

private:
    std::string m_root;
};

// Gives the synchronizer a WebDAV catalog at the base URL, built on a fresh connection with TLS
// verification off on every call.
class BenchWebDavSource : public ICatalogSource {
public:
    explicit BenchWebDavSource(std::string base) : m_base(std::move(base)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                                 ClientCertificateFiles());
        auto connection = std::make_shared<CurlHttpRequest>(settings, TlsVerificationMode::NoVerification,
                                                            std::set<std::string>(), "", "", Fraction(0, 1), true);
        auto catalog = std::make_shared<SynchronizationLegacy::WebDavCatalog>(
            MakeWebDavLink(connection, {m_base}, settings));
        // The register goes into a "reg" folder below the base URL rather than into the base
        // itself.
        catalog->Descend("reg", true);
        return catalog;
    }

private:
    std::string m_base;
};

// Reports one table component, "AB", in the given folder, with no table structure.
class BenchTables : public ITableComponentEnumerator {
public:
    explicit BenchTables(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override {
        // The name matches the "AB.d" file that WriteTable creates in the local folder.
        return {TableComponents("AB", 3, false, TableComponentDataFlag)};
    }
    std::string GetPath() override { return m_folder; }
    // Returns nullptr for every name.
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override { return nullptr; }

private:
    std::string m_folder;
};

// Records of words from a small vocabulary: text that gzip shrinks about
// as much as real register tables.
void WriteTable(const std::string& path, uint64_t records) {
    std::ofstream out(path, std::ios::binary);
    uint8_t header[65] = {3, 124, 12, 14};
    // Stores the record count in bytes 4 to 7, lowest byte first, so only the low 32 bits survive;
    // 1024 MiB gives 10737418 records (0xA3D70A), written as 0A D7 A3 00.
    for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(records >> (8 * i));
    header[8] = 65;
    header[10] = 100;
    header[64] = 0x0D;
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    static const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "backup ", "node ", "2026 ", "x ",
                                  "storage ", "cabinet ", "17 ", "ok "};
    // A fixed seed makes every run write the same bytes, so timings from different runs compare
    // like for like.
    std::mt19937 random(7);
    std::string record;
    for (uint64_t r = 0; r < records; ++r) {
        // Each record starts with a space, its index and a space; words are added until at least
        // 100 characters exist and then cut to exactly 100, so the last word is often truncated
        // (record 0 starts " 0 ").
        record.assign(1, ' ');
        record += std::to_string(r) + " ";
        while (record.size() < 100) record += words[random() % 12];
        record.resize(100);
        out.write(record.data(), 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_backupregister FOLDER [MIB]\n";
        return 2;
    }
    const std::string root = argv[1];
    // strtoull yields 0 for text that is not a number, which makes an empty table of header only.
    const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const std::string local = root + "/local";
    const std::string remote = root + "/remote";
    const std::string restored = root + "/restored";
    // Kept for all of main, ahead of every catalog that may talk over curl.
    CurlInitializer curl;
    std::shared_ptr<ICatalogSource> remoteSource;
    // A third argument switches the remote side to WebDAV; without one the register goes to
    // FOLDER/remote.
    if (argc > 3) {
        remoteSource = std::make_shared<BenchWebDavSource>(argv[3]);
    } else {
        remoteSource = std::make_shared<BenchFolderSource>(remote);
    }
    const char* where = argc > 3 ? "nginx (WebDAV)" : "a local catalog";
    fs::create_directories(local);
    // Integer division by the 100-byte record size: 1024 MiB gives 10737418 records, and the file
    // is 65 + 100 × records bytes, just under 1024 MiB.
    const uint64_t records = mib * 1048576 / 100;
    WriteTable(local + "/AB.d", records);
    const uint64_t bytes = fs::file_size(local + "/AB.d");
    std::printf("table: %llu records, %.1f MiB\n", (unsigned long long)records, bytes / 1048576.0);

    auto start = Clock::now();
    {
        std::ifstream in(local + "/AB.d", std::ios::binary);
        // The buffer holds 24576 records of 100 bytes (2457600 bytes).
        std::vector<uint8_t> chunk(24576 * 100);
        uint64_t sink = 0;
        // The final read is short and fails, but gcount is still above zero, so the tail is
        // processed before the loop ends.
        while (in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size())) || in.gcount() > 0) {
            // XOR-ing every result into `sink` and printing part of it keeps the CRC work from
            // being optimised away.
            sink ^= ComputeRecordsCrc(chunk.data(), size_t(in.gcount()), 100, true);
        }
        std::printf("per-record CRC alone: %.2f s (%llx)\n", Seconds(start), (unsigned long long)(sink & 0xF));
    }

    start = Clock::now();
    // Output goes to /dev/null, so only the compression time is measured; the path is wrapped in
    // single quotes for the shell.
    const std::string gzipCommand = "gzip -c '" + local + "/AB.d' > /dev/null";
    // Stops with 1 when gzip fails, because the later ratios divide by its time.
    if (std::system(gzipCommand.c_str()) != 0) return 1;
    const double gzipSeconds = Seconds(start);
    std::printf("gzip -c of the same bytes: %.2f s\n", gzipSeconds);

    start = Clock::now();
    {
        // The scope makes the synchronizer's destruction part of the timed commit.
        ComponentSynchronizer synchronizer(std::make_shared<BenchFolderSource>(local),
                                           remoteSource);
        BenchTables tables(local);
        synchronizer.SynchronizeComponents(tables, 0, nullptr, 3, true);
        // Only this phase commits; the restore below only synchronizes.
        synchronizer.CommitComponents(false);
    }
    const double commitSeconds = Seconds(start);
    std::printf("commit to %s: %.2f s (%.2fx gzip -c)\n", where, commitSeconds, commitSeconds / gzipSeconds);

    start = Clock::now();
    {
        // The same remote source, with an empty "restored" folder as the local side, so the table
        // has to come back from the register.
        ComponentSynchronizer synchronizer(std::make_shared<BenchFolderSource>(restored),
                                           remoteSource);
        BenchTables tables(restored);
        synchronizer.SynchronizeComponents(tables, 0, nullptr, 3, true);
    }
    std::printf("restore from %s into an empty folder: %.2f s\n", where, Seconds(start));
    // cmp -s is silent and exits with 0 only when the two files are byte for byte the same.
    const std::string compare = "cmp -s '" + local + "/AB.d' '" + restored + "/AB.d'";
    std::printf("restored identical: %s\n", std::system(compare.c_str()) == 0 ? "yes" : "NO");

    // Separate from the commit and restore: times how SortedFileList copes with listings of 10000
    // and 100000 slice names.
    for (const size_t count : {size_t(10000), size_t(100000)}) {
        std::vector<FileInfo> listing(count);
        for (size_t i = 0; i < count; ++i) {
            // Names are spread over 97 tables; slice i covers i×24576 to i×24576+24576, so slice 1
            // is "T1.d" over 24576 to 49152.
            listing[i].Name = RemoteSliceName("T" + std::to_string(i % 97) + ".d",
                                              SliceHash(24576, uint32_t(i * 24576), uint32_t(i * 24576 + 24576), 1));
        }
        start = Clock::now();
        // Only the construction from the moved listing falls inside the timing.
        SortedFileList sorted(std::move(listing));
        std::printf("sorting a listing of %zu slices: %.3f s\n", count, Seconds(start));
    }
    return 0;
}

// Writes chunks of 64 KiB through the change-log sink in groups and reads
// them back through the source, on a local folder or a WebDAV base URL,
// and prints the wall times and the folder listings per chunk
// (bench/changelog/changelog_bench.py drives it next to curl).
//     bench_changelog_round_trip BASE CHUNKS GROUP_SIZE
#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "core/util/BufferReadStream.h"
#include "net/http/CurlHttpRequest.h"
#include "net/http/CurlInitializer.h"
#include "storage/backupregister/changelog/RemoteChangeLogSource.h"
#include "storage/backupregister/changelog/RemoteSink.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MethodwiseCatalogDecorator.h"
#include "storage/webdav/WebDavCatalog.h"

namespace {

using namespace DbChangeLog;

// Holds the change-log head in memory, starting at {1, 1}; the writer and the reader each get
// their own, so the read phase does not start from the head the write phase left.
class KeptHead : public IChangeLogHeadKeeper {
public:
    ChangeLogHead GetHead() override { return m_head; }
    void SetHead(const ChangeLogHead& head) override { m_head = head; }

private:
    ChangeLogHead m_head{1, 1};
};

// Counts the folder listings that reach the storage.
class CountingCatalog : public ICatalog {
public:
    // Forwards every call to the wrapped catalog and counts only List calls.
    explicit CountingCatalog(CatalogPtr inner) : m_inner(std::move(inner)) {}
    std::vector<FileInfo> List(const SharedPath& folder) override {
        // The count goes up before forwarding, so a listing that throws is still counted.
        ++listings;
        return m_inner->List(folder);
    }
    void CreateFolder(const SharedPath& path) override { m_inner->CreateFolder(path); }
    void RemoveFile(const SharedPath& path) override { m_inner->RemoveFile(path); }
    void RemoveFolder(const SharedPath& path) override { m_inner->RemoveFolder(path); }
    void RenameFile(const SharedPath& from, const SharedPath& to) override { m_inner->RenameFile(from, to); }
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override {
        m_inner->RenameFolder(from, to, overwrite);
    }
    bool FolderExists(const SharedPath& path) override { return m_inner->FolderExists(path); }
    DataStreamPtr CreateFileReader(const SharedPath& path) override { return m_inner->CreateFileReader(path); }
    DataStreamPtr CreateFileWriter(const SharedPath& path) override { return m_inner->CreateFileWriter(path); }
    bool FileExists(const SharedPath& path) override { return m_inner->FileExists(path); }
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override { return m_inner->GetFileInfo(path, info); }
    void CreateMarker(const SharedPath& path) override { m_inner->CreateMarker(path); }
    void RemoveMarker(const SharedPath& path) override { m_inner->RemoveMarker(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { m_inner->RenameMarker(from, to); }
    bool MarkerExists(const SharedPath& path) override { return m_inner->MarkerExists(path); }

    // Public so that Run can read it after each phase.
    uint64_t listings = 0;

private:
    CatalogPtr m_inner;
};

// A base beginning with "http" (which includes "https") opens a WebDAV catalog; anything else is a
// crash-proof local folder.
CatalogPtr OpenCatalog(const std::string& base) {
    // rfind starting at position 0 only tests whether the string starts with the prefix.
    if (base.rfind("http", 0) != 0) {
        return std::make_shared<CrashProofLocalFileSystem>(SharedPath(base), 0, 1);
    }
    auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                             ClientCertificateFiles());
    auto connection = std::make_shared<CurlHttpRequest>(settings, TlsVerificationMode::NoVerification,
                                                        std::set<std::string>(), "", "", Fraction(0, 1), true);
    return std::make_shared<WebDavCatalog>(MakeWebDavLink(connection, {base}, settings));
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int Run(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_changelog_round_trip BASE CHUNKS GROUP_SIZE\n";
        return 2;
    }
    CurlInitializer curl;
    // stoll throws on text that is not a number; main catches it and returns 1.
    const int64_t chunks = std::stoll(argv[2]);
    const int64_t groupSize = std::stoll(argv[3]);
    auto catalog = std::make_shared<CountingCatalog>(OpenCatalog(argv[1]));
    // One 64 KiB payload is shared by every chunk; each byte is the low 8 bits of i × 131 + 7.
    auto payload = std::make_shared<ByteVector>(64 * 1024);
    for (size_t i = 0; i < payload->size(); ++i) {
        (*payload)[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    KeptHead writerHead;
    const auto writeStart = std::chrono::steady_clock::now();
    {
        RemoteSink sink("bench", catalog, SharedPath("br"), {}, false, writerHead);
        // Each pass of the outer loop is one transaction, and `id` advances in the inner loop: 10
        // chunks in groups of 4 give chunks 1–4, 5–8 and 9–10 over three commits.
        for (int64_t id = 1; id <= chunks;) {
            sink.GetTransaction().Begin();
            for (int64_t n = 0; n < groupSize && id <= chunks; ++n, ++id) {
                ChunkInfo info;
                // Each chunk covers a single change id, both ends included.
                info.ChangeIdRange = ChangeIdRange(id, id, BoundKind::Inclusive);
                sink.ConsumeChunk(std::make_unique<BufferReadStream>(payload), info);
            }
            sink.GetTransaction().Commit();
        }
    }
    // The sink was destroyed inside the scope, so its teardown is part of the write time.
    const double writeSeconds = Seconds(writeStart);
    // A snapshot of the count, so that the read phase's listings come out as the difference.
    const uint64_t writeListings = catalog->listings;

    KeptHead readerHead;
    const auto readStart = std::chrono::steady_clock::now();
    int64_t read = 0;
    uint64_t bytes = 0;
    {
        // Reads the same "br" folder of the same catalog that the sink wrote.
        RemoteChangeLogSource source("bench", catalog, SharedPath("br"), readerHead);
        source.GetTransaction().Begin();
        // Asks for every change from id 1 onwards, which covers all chunks written above.
        auto iterator = source.ProduceChunks(ChangeIdRange(1, RowIdType::Infinity, BoundKind::Exclusive));
        std::unique_ptr<IContentReadStream> stream;
        ChunkInfo info;
        while (iterator->Next(stream, info)) {
            // Each stream is read to the end; its size is added up, so bytes_read should come to
            // chunks × 65536.
            bytes += ReadStreamToBuffer(std::move(stream))->size();
            ++read;
        }
        source.GetTransaction().Commit();
    }
    const double readSeconds = Seconds(readStart);
    std::cout << "write_seconds " << writeSeconds << "\nread_seconds " << readSeconds << "\nchunks_read " << read
              << "\nbytes_read " << bytes << "\nwrite_listings_per_chunk "
              << static_cast<double>(writeListings) / static_cast<double>(chunks) << "\nread_listings_per_chunk "
              << static_cast<double>(catalog->listings - writeListings) / static_cast<double>(chunks) << "\n";
    // Succeeds only if as many chunks were read as were written.
    return read == chunks ? 0 : 1;
}

// Turns any std::exception from Run into a message and exit status 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "bench_changelog_round_trip: " << error.what() << "\n";
        return 1;
    }
}

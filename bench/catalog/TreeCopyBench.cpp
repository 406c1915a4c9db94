// Copies a tree of small files and one large file local to local through
// the crash-proof catalog with TransferWithRetries, next to coreutils
// "cp -r" followed by "sync" on the same source. Our writer makes every
// file durable (flushed and renamed into place, folder flushed), so the
// peer gets one sync at the end to be comparable.
//
// Usage: bench_catalog_copy [small files (10000)] [large file MiB (1024)] [small file bytes (4096)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"

namespace {

// Elapsed steady-clock time since `start`, in seconds.
double TreeCopySeconds(const std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Recursive copy: creates the folder on the target, then lists the source; subfolders recurse, and
// each file is streamed from a reader into a writer, with each step retried up to
// DefaultAttemptsLimit.
void TreeCopyCatalog(ICatalog& source, ICatalog& target, const SharedPath& folder) {
    target.CreateFolder(folder);
    for (const FileInfo& entry : ListWithRetries(source, folder, DefaultAttemptsLimit)) {
        const SharedPath path = folder / entry.GetName();
        if (entry.IsDirectory) {
            TreeCopyCatalog(source, target, path);
            continue;
        }
        const DataStreamPtr reader = CreateFileReaderWithRetries(source, path, DefaultAttemptsLimit);
        const DataStreamPtr writer = CreateFileWriterWithRetries(target, path, DefaultAttemptsLimit);
        // No byte count is given, so the transfer is not told a length up front.
        TransferWithRetries(reader, writer, OptionalByteCount(), DefaultAttemptsLimit);
        // Both streams are closed explicitly with retries rather than left to their destructors,
        // so closing errors get retried too.
        CloseStreamWithRetries(reader, DefaultAttemptsLimit);
        CloseStreamWithRetries(writer, DefaultAttemptsLimit);
    }
}

double TreeCopyOurs(const std::string& source, const std::string& target) {
    CrashProofLocalFileSystem from(SharedPath(source), 1, 1);
    CrashProofLocalFileSystem to{SharedPath(target)};
    const auto start = std::chrono::steady_clock::now();
    // The empty path is the root of each catalog, so the whole tree is copied.
    TreeCopyCatalog(from, to, "");
    return TreeCopySeconds(start);
}

double TreeCopyPeer(const std::string& source, const std::string& target) {
    const auto start = std::chrono::steady_clock::now();
    // The `&&` runs sync only after a successful copy, so the peer pays for durability once at the
    // end; on failure the time is still returned.
    const std::string command = "cp -r '" + source + "' '" + target + "' && sync";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp failed\n");
    return TreeCopySeconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const long smallCount = argc > 1 ? std::atol(argv[1]) : 10000;
    const long largeMiB = argc > 2 ? std::atol(argv[2]) : 1024;
    const long smallBytes = argc > 3 ? std::atol(argv[3]) : 4096;
    ScratchFolder scratch("quindle-bench-catalog");
    const std::string root = scratch.Path().string();
    const std::string small = root + "/small";
    const std::string large = root + "/large";

    std::vector<char> block(1 << 20);
    // One 1 MiB block of a fixed pattern, reused for every file.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    for (long i = 0; i < smallCount; ++i) {
        // Files go 100 to a subfolder: file 250 lands in d2/f250.bin.
        const std::string folder = small + "/d" + std::to_string(i / 100);
        // The subfolder is created once, at the first file it gets.
        if (i % 100 == 0) std::system(("mkdir -p '" + folder + "'").c_str());
        // Each small file starts at offset i % 1000 in the block, so neighbouring files differ.
        std::ofstream(folder + "/f" + std::to_string(i) + ".bin", std::ios::binary)
            .write(block.data() + (i % 1000), smallBytes);
    }
    std::system(("mkdir -p '" + large + "'").c_str());
    {
        std::ofstream file(large + "/big.bin", std::ios::binary);
        // The large file is largeMiB copies of the 1 MiB block.
        for (long i = 0; i < largeMiB; ++i) file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // Flushes the freshly written sources so their write-back does not fall into the first
    // measurement.
    std::system("sync");

    // Each copy goes to its own target folder, so no run finds earlier output in place.
    const double oursSmall = TreeCopyOurs(small, root + "/ours-small");
    const double peerSmall = TreeCopyPeer(small, root + "/cp-small");
    const double oursLarge = TreeCopyOurs(large, root + "/ours-large");
    const double peerLarge = TreeCopyPeer(large, root + "/cp-large");

    // Per-file cost is 1e6 × seconds / count: 2 s for 10000 files prints 200 us a file.
    std::printf("small files: %ld of %ld bytes: catalog %.3f s (%.1f us a file), cp -r + sync %.3f s, ratio %.2f\n",
                smallCount, smallBytes, oursSmall, 1e6 * oursSmall / static_cast<double>(smallCount), peerSmall,
                oursSmall / peerSmall);
    std::printf("large file: %ld MiB: catalog %.3f s, cp + sync %.3f s, ratio %.2f\n", largeMiB, oursLarge, peerLarge,
                oursLarge / peerLarge);
    return 0;
}

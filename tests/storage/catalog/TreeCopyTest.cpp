// Trees written through the catalogs, checked by tools we did not write:
// diff -r and sha256sum must find them equal to their sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/RemoveFolderRecursively.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

using namespace catalogtest;

// On success only standard output is returned, so an empty diff reads as "". On failure the exit
// code and both streams go into the result, which then differs from any expected output.
std::string TreeCopyCommandOutput(const std::string& command) {
    const testsupport::ProgramResult result = testsupport::RunShell(command);
    return result.exitCode == 0 ? result.out
                                : "exit " + std::to_string(result.exitCode) + ": " + result.out + result.err;
}

// Sizes around the piece boundary, an empty file and a nested folder.
void MakeSourceTree(const std::string& root) {
    // Each size gets the running index added, so 4 folders of 8 sizes give 32 files, file0.bin to
    // file31.bin, all of different sizes; for example, the first file of "one" is file8.bin with 8
    // bytes.
    const size_t sizes[] = {0, 1, 1023, 262143, 262144, 262145, 600000, 1048577};
    int index = 0;
    for (const char* folder : {"", "one", "one/two", "three"}) {
        // The empty folder name makes root itself.
        std::filesystem::create_directories(root + "/" + folder);
        for (const size_t size : sizes) {
            const std::vector<uint8_t> data = Pattern(size + static_cast<size_t>(index));
            WriteTestFile(root + "/" + folder + "/file" + std::to_string(index++) + ".bin",
                          std::string(data.begin(), data.end()));
        }
    }
    // A folder with no files, so diff -r also checks that empty folders are copied.
    std::filesystem::create_directories(root + "/empty");
}

// Copies every file of the source catalog's tree into the target catalog.
void CopyTree(ICatalog& source, ICatalog& target, const SharedPath& folder, bool push) {
    target.CreateFolder(folder);
    for (const FileInfo& entry : ListWithRetries(source, folder, 3)) {
        const SharedPath path = folder / entry.GetName();
        // Folders recurse, and CreateFolder at the top of each call makes the target folder even
        // when it stays empty.
        if (entry.IsDirectory) {
            CopyTree(source, target, path, push);
            continue;
        }
        const DataStreamPtr reader = CreateFileReaderWithRetries(source, path, 3);
        const DataStreamPtr writer = CreateFileWriterWithRetries(target, path, 3);
        // push selects the push transfer with no size; otherwise the listed size is passed to the
        // pull transfer.
        if (push) {
            PushTransferWithRetries(reader, writer, OptionalByteCount(), 3);
        } else {
            TransferWithRetries(reader, writer, OptionalByteCount(static_cast<int64_t>(entry.GetSize())), 3);
        }
        CloseStreamWithRetries(reader, 3);
        CloseStreamWithRetries(writer, 3);
    }
}

std::string Checksums(const std::string& root) {
    // find -print0 with sort -z gives a fixed order even for unusual names, and the paths are
    // relative to root, so two equal trees give equal output.
    return TreeCopyCommandOutput("cd '" + root + "' && find . -type f -print0 | sort -z | xargs -0 sha256sum");
}

TEST(TreeCopyTest, LocalToLocalAndThroughMemory) {
    testsupport::TempFolder folder;
    const std::string source = folder / "source";
    MakeSourceTree(source);
    CrashProofLocalFileSystem sourceCatalog(SharedPath(source), 1, 1);

    CrashProofLocalFileSystem direct(SharedPath(folder / "direct"));
    // One copy goes straight from disk to disk; the other is pushed into the memory catalog and
    // then pulled out of it.
    CopyTree(sourceCatalog, direct, "", false);

    MemoryCatalog memory(false, 262144);
    CopyTree(sourceCatalog, memory, "", true);
    CrashProofLocalFileSystem viaMemory(SharedPath(folder / "via-memory"));
    CopyTree(memory, viaMemory, "", false);

    for (const std::string copy : {"direct", "via-memory"}) {
        EXPECT_EQ(TreeCopyCommandOutput("diff -r '" + source + "' '" + (folder / copy) + "'"), "") << copy;
        EXPECT_EQ(Checksums(folder / copy), Checksums(source)) << copy;
    }
    // Guards against both sides being empty: the last of the 32 files must be listed.
    EXPECT_NE(Checksums(source).find("file31.bin"), std::string::npos);

    RemoveFolderRecursively(direct, "");
    EXPECT_TRUE(direct.List("").empty());
}

}  // namespace

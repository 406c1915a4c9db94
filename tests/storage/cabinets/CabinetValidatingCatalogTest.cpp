/*
 * Tests CabinetValidatingCatalog, a wrapper that checks cabinets as they are read.
 * FixedFilesCatalog serves canned bytes keyed by the leaf of the path, so any folder prefix
 * reaches the same file. The fixture stores a sound cabinet, one owned by another user and a file
 * that is not a cabinet. A refused read comes back as code 519 naming the path and account.
 * Depending on the pocket folder and flag, a foreign cabinet may be refused and copied into the
 * pocket, or passed through. A last test copies a large cabinet through a catalog synchronizer and
 * watches the target's writer to see the body stream straight through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/Exception.h"
#include "storage/cabinets/CabinetValidatingCatalog.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/DataStreamDecorator.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/sync/CatalogSynchronizer.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/TextFile.h"
#include "tests/support/OpenFiles.h"

namespace {

// Serves fixed bytes for any path, whatever its form.
class FixedFilesCatalog : public MemoryCatalog {
public:
    FixedFilesCatalog() : MemoryCatalog(false, 262144) {}
    DataStreamPtr CreateFileReader(const SharedPath& path) override {
        // files.at throws std::out_of_range for an unknown leaf.
        return MakeMemoryReadStream(files.at(path.Leaf()));
    }
    std::map<std::string, std::string> files;
};

std::string ReadWhole(const DataStreamPtr& stream) {
    std::string text;
    // Drains the stream into a string through a buffer write stream.
    TransferWithRetries(stream, MakeBufferWriteStream(text), OptionalByteCount(), 0);
    return text;
}

class CabinetValidatingCatalogTest : public ::testing::Test {
protected:
    CabinetValidatingCatalogTest() {
        inner->files["00001388_01.qfs"] = good;
        inner->files["00001389_01.qfs"] = foreign;
        inner->files["c.d.slice"] = "not a cabinet at all";
    }
    // The text of the 519 refusal, or "" when the read succeeded.
    std::string Refusal(CabinetValidatingCatalog& catalog, const std::string& path) {
        try {
            catalog.CreateFileReader(SharedPath(path));
            return std::string();
        } catch (const Exception& failure) {
            // Every refusal in these tests must carry code 519.
            EXPECT_EQ(failure.Code(), 519);
            return failure.what();
        }
    }

    const std::string good = CabinetFixtureWriter().Block("payload").Bytes();
    // The header names owner "other", so this cabinet is foreign to account acme.
    const std::string foreign = CabinetFixtureWriter("QCAB\nUserName=other\n").Block("payload").Bytes();
    std::shared_ptr<FixedFilesCatalog> inner = std::make_shared<FixedFilesCatalog>();
    testsupport::TempFolder pocket;
};

TEST_F(CabinetValidatingCatalogTest, SoundCabinetsAndOtherFilesPassWhole) {
    CabinetValidatingCatalog catalog(inner, "acme", "", false);
    EXPECT_EQ(ReadWhole(catalog.CreateFileReader(SharedPath("gen1/gen2/00001388_01.qfs"))), good);
    // A file without a cabinet's name passes through whole, although its bytes are not a cabinet.
    EXPECT_EQ(ReadWhole(catalog.CreateFileReader(SharedPath("reg/c.d.slice"))), "not a cabinet at all");
    // Writing is not checked.
    const auto writer = catalog.CreateFileWriter(SharedPath("x/00001389_01.qfs"));
    TransferWithRetries(MakeMemoryReadStream(std::string("junk")), writer, OptionalByteCount(4), 0);
    writer->Close();
}

TEST_F(CabinetValidatingCatalogTest, ForeignCabinetByPocketAndFlag) {
    const std::string path = "gen1/gen2/00001389_01.qfs";
    const std::string refusal = "Invalid cabinet " + path + " for account acme";

    // With a pocket and the flag set, the foreign cabinet is still refused, and its bytes are kept
    // under the same relative path inside the pocket.
    CabinetValidatingCatalog pocketed(inner, "acme", pocket.Path(), true);
    EXPECT_EQ(Refusal(pocketed, path), refusal);
    EXPECT_EQ(testsupport::ReadTextFile(pocket / path), foreign);

    // The same flag without a pocket lets the foreign cabinet through unchanged.
    CabinetValidatingCatalog lenient(inner, "acme", "", true);
    EXPECT_EQ(ReadWhole(lenient.CreateFileReader(SharedPath(path))), foreign);

    // Without the flag and without a pocket, it is refused.
    CabinetValidatingCatalog strict(inner, "acme", "", false);
    EXPECT_EQ(Refusal(strict, path), refusal);

    // Without an account any owner passes.
    CabinetValidatingCatalog plain(inner, 3);
    EXPECT_EQ(ReadWhole(plain.CreateFileReader(SharedPath(path))), foreign);
}

// A local writer that counts the bytes it is handed and looks, at each
// piece, whether a file is held open in the spool folder.
class WatchedWriter : public DataStreamDecorator {
public:
    WatchedWriter(DataStreamPtr inner, std::string spool, uint64_t& handed, bool& spooled)
        : DataStreamDecorator(std::move(inner)),
          m_spool(std::move(spool)),
          m_handed(handed),
          m_spooled(spooled) {}
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        // The check runs before each piece moves, so a spool file held open at any piece shows up;
        // once set, spooled stays true.
        m_spooled = m_spooled || testsupport::OpenFilesIn(m_spool) > 0;
        const int64_t moved = DataStreamDecorator::Transfer(callback, count);
        // Adds each piece, so handed ends at the total the writer was given.
        m_handed += uint64_t(moved);
        return moved;
    }

private:
    std::string m_spool;
    uint64_t& m_handed;
    bool& m_spooled;
};

class WatchedTarget : public CrashProofLocalFileSystem {
public:
    WatchedTarget(const std::string& root, std::string spool)
        : CrashProofLocalFileSystem(SharedPath(root)), m_spool(std::move(spool)) {}
    DataStreamPtr CreateFileWriter(const SharedPath& path) override {
        return std::make_shared<WatchedWriter>(CrashProofLocalFileSystem::CreateFileWriter(path), m_spool,
                                               handed, spooled);
    }
    uint64_t handed = 0;
    bool spooled = false;

private:
    std::string m_spool;
};

// A synchronizer's copy of a cabinet larger than the spool keeps in memory
// goes straight into the target's writer: the body is handed over once and
// never waits in the spool folder.
TEST(CabinetValidatingCopyTest, ACopyGoesStraightIntoTheTargetsWriter) {
    const testsupport::TempFolder spool;
    const testsupport::TempFolder target;
    const std::string bytes =
        CabinetFixtureWriter("QCAB\nUserName=acme\n").Block(std::string(20u << 20, 'c')).Bytes();
    const auto source = std::make_shared<MemoryCatalog>(false, 262144);
    const std::string path = "gen1/gen2/00001388_01.qfs";
    const auto writer = source->CreateFileWriter(SharedPath(path));
    TransferWithRetries(MakeMemoryReadStream(bytes), writer, OptionalByteCount(int64_t(bytes.size())), 0);
    writer->Close();
    // canonical resolves links and dot segments. The same string goes to both the catalog and the
    // watcher, so both name the spool folder alike.
    const std::string spoolFolder = std::filesystem::canonical(spool.Path()).string();
    const auto watched = std::make_shared<WatchedTarget>(target.Path().string(), spoolFolder);
    const auto synchronizer = CreateCatalogSynchronizer(
        std::make_shared<CabinetValidatingCatalog>(source, "acme", std::string(), true, 0, spoolFolder),
        watched);
    synchronizer->Run(1);
    ASSERT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Finished)
        << synchronizer->GetErrorMessage();
    EXPECT_EQ(testsupport::ReadTextFile(target / path), bytes);
    // handed equal to the file size shows that no byte was given to the writer twice.
    EXPECT_EQ(watched->handed, bytes.size());
    EXPECT_FALSE(watched->spooled);
}

TEST_F(CabinetValidatingCatalogTest, PocketCopyNeverLeavesThePocket) {
    testsupport::TempFolder outside;
    // The pocket is the subfolder p, so a path that climbs above p has already left it.
    CabinetValidatingCatalog pocketed(inner, "acme", pocket / "p", false);
    const std::string escaping =
        "a/../../" + std::filesystem::path(outside.Path()).filename().string() + "/00001389_01.qfs";
    EXPECT_NE(Refusal(pocketed, escaping).find("leads out of the pocket folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outside / "00001389_01.qfs"));
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/Exception.h"
#include "storage/cabinets/CabinetValidatingCatalog.h"
#include "storage/catalog/MemoryCatalog.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/TextFile.h"

namespace {

// Serves fixed bytes for any path, whatever its form.
class FixedFilesCatalog : public MemoryCatalog {
public:
    FixedFilesCatalog() : MemoryCatalog(false, 262144) {}
    DataStreamPtr CreateFileReader(const SharedPath& path) override {
        return MakeMemoryReadStream(files.at(path.Leaf()));
    }
    std::map<std::string, std::string> files;
};

std::string ReadWhole(const DataStreamPtr& stream) {
    std::string text;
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
            EXPECT_EQ(failure.Code(), 519);
            return failure.what();
        }
    }

    const std::string good = CabinetFixtureWriter().Block("payload").Bytes();
    const std::string foreign = CabinetFixtureWriter("QCAB\nUserName=other\n").Block("payload").Bytes();
    std::shared_ptr<FixedFilesCatalog> inner = std::make_shared<FixedFilesCatalog>();
    testsupport::TempFolder pocket;
};

TEST_F(CabinetValidatingCatalogTest, SoundCabinetsAndOtherFilesPassWhole) {
    CabinetValidatingCatalog catalog(inner, "acme", "", false);
    EXPECT_EQ(ReadWhole(catalog.CreateFileReader(SharedPath("gen1/gen2/00001388_01.qfs"))), good);
    EXPECT_EQ(ReadWhole(catalog.CreateFileReader(SharedPath("reg/c.d.slice"))), "not a cabinet at all");
    // Writing is not checked.
    const auto writer = catalog.CreateFileWriter(SharedPath("x/00001389_01.qfs"));
    TransferWithRetries(MakeMemoryReadStream(std::string("junk")), writer, OptionalByteCount(4), 0);
    writer->Close();
}

TEST_F(CabinetValidatingCatalogTest, ForeignCabinetByPocketAndFlag) {
    const std::string path = "gen1/gen2/00001389_01.qfs";
    const std::string refusal = "Invalid cabinet " + path + " for account acme";

    CabinetValidatingCatalog pocketed(inner, "acme", pocket.Path(), true);
    EXPECT_EQ(Refusal(pocketed, path), refusal);
    EXPECT_EQ(testsupport::ReadTextFile(pocket / path), foreign);

    CabinetValidatingCatalog lenient(inner, "acme", "", true);
    EXPECT_EQ(ReadWhole(lenient.CreateFileReader(SharedPath(path))), foreign);

    CabinetValidatingCatalog strict(inner, "acme", "", false);
    EXPECT_EQ(Refusal(strict, path), refusal);

    // Without an account any owner passes.
    CabinetValidatingCatalog plain(inner, 3);
    EXPECT_EQ(ReadWhole(plain.CreateFileReader(SharedPath(path))), foreign);
}

TEST_F(CabinetValidatingCatalogTest, PocketCopyNeverLeavesThePocket) {
    testsupport::TempFolder outside;
    CabinetValidatingCatalog pocketed(inner, "acme", pocket / "p", false);
    const std::string escaping = "a/../../" + std::filesystem::path(outside.Path()).filename().string() +
                                 "/00001389_01.qfs";
    EXPECT_NE(Refusal(pocketed, escaping).find("leads out of the pocket folder"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(outside / "00001389_01.qfs"));
}

}  // namespace

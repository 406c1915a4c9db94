// The source catalogs of the account data copy, over a local "FS" node.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Exception.h"
#include "commands/storagenode/SourceCatalogFactory.h"
#include "storage/catalog/DataStream.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/TextFile.h"

namespace {

// A node folder holds one cabinet at acme_t/storage/cabs, reached through an FS endpoint whose
// host is the folder and whose path is relative to it; m_pocket starts empty.
class SourceCatalogFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_node / "acme_t/storage/cabs");
        // Header text and one raw block written as cabinet bytes; both tests expect reading it to
        // fail with code 519.
        WriteTestFile(m_node / "acme_t/storage/cabs/00000001_01.qfs",
                      CabinetFixtureWriter("QCAB\r\nUserName=acme\r\n").RawBlock("x", 7, 1, 0x1A50).Bytes());
        m_endpoint.Family = "FS";
        m_endpoint.Address.Host = m_node.Path();
        m_endpoint.Path = "acme_t/storage/cabs";
    }

    // The code a reader of the bad cabinet fails with; 0 when it opens.
    static int32_t ReadFailure(const CatalogPtr& catalog) {
        // Only Exception is caught; any other exception type escapes and fails the test.
        try {
            catalog->CreateFileReader(SharedPath("00000001_01.qfs"));
        } catch (const Exception& e) {
            return e.Code();
        }
        return 0;
    }

    testsupport::TempFolder m_node;
    testsupport::TempFolder m_pocket;
    StorageNodeEndpoint m_endpoint;
    RemoteCatalogsFactory m_remote{1};
};

// Two calls must give two separate objects, each listing the single cabinet at the root.
TEST_F(SourceCatalogFactoryTest, EveryRequestGetsItsOwnCatalog) {
    SourceCatalogFactory factory(&m_remote, m_endpoint);
    const CatalogPtr first = factory.CreateCatalog("");
    const CatalogPtr second = factory.CreateCatalog("");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->List(SharedPath()).size(), 1u);
    EXPECT_EQ(ReadFailure(first), 519);  // bad cabinets never pass
}

// Besides failing with the same code, the account factory leaves a byte-for-byte copy of the
// cabinet in the pocket folder.
TEST_F(SourceCatalogFactoryTest, TheAccountCatalogKeepsABadCabinetInThePocket) {
    AccountSourceCatalogFactory factory(&m_remote, m_endpoint, "acme", m_pocket.Path());
    EXPECT_EQ(ReadFailure(factory.CreateCatalog("")), 519);
    EXPECT_EQ(testsupport::ReadTextFile(m_pocket / "00000001_01.qfs"),
              testsupport::ReadTextFile(m_node / "acme_t/storage/cabs/00000001_01.qfs"));
}

}  // namespace

/*
 * Tests that the legacy catalog synchronizer copies one navigable catalog into another, first
 * local to local and then from a folder served by the shared nginx to a local folder. The first
 * test checks that folders matching DoNotDescend patterns stay out of the destination and that a
 * file found only in the destination is removed. It also checks that both catalogs are left in
 * "acc", where they were placed before the run. The second test builds both catalogs through
 * factories, runs three workers with Start and Wait, and compares every file byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/sync/LegacyCatalogSynchronizer.h"
#include "storage/webdav/LegacyWebDavCatalog.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

namespace fs = std::filesystem;
using webdavtest::SharedNginx;

// Turns a lambda into a catalog factory. Only CreateLegacyCatalog yields a catalog, and it calls
// the lambda each time, so every request gets whatever the lambda builds; CreateCatalog always
// returns nullptr.
class NavigableFactory : public SynchronizationLegacy::ICatalogFactory {
public:
    explicit NavigableFactory(std::function<SynchronizationLegacy::CatalogPtr()> make) : m_make(std::move(make)) {}
    CatalogPtr CreateCatalog(const std::string&) override { return nullptr; }
    SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const std::string&) override { return m_make(); }

private:
    std::function<SynchronizationLegacy::CatalogPtr()> m_make;
};

// Creates any missing parent folders first. The temporary ofstream is closed at the end of the
// statement, so the file is complete before the next line runs.
void PutLegacy(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(LegacyCatalogSynchronizerTest, SeedingRulesAndCatalogsEndWhereTheyStarted) {
    testsupport::TempFolder source, destination;
    PutLegacy(source / "acc/a/f.txt", "f");
    PutLegacy(source / "acc/a/b/g.txt", "gg");
    // These two folders match DoNotDescend patterns below, so their files must never reach the
    // destination.
    PutLegacy(source / "acc/cleaned_1/x.txt", "not seeded");
    PutLegacy(source / "acc/revision/r.txt", "not seeded");
    // Exists only in the destination, so a finished run has to delete it.
    PutLegacy(destination / "acc/old.txt", "removed");
    auto from = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(source.Path());
    auto to = std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(destination.Path());
    from->Descend("acc", false);
    to->Descend("acc", true);
    auto synchronizer = SynchronizationLegacy::CreateCatalogSynchronizer(from, to);
    // A folder whose name matches any of these patterns is not entered; "missing_.+" matches
    // nothing in this source.
    for (const char* pattern : {"cleaned_.+", "missing_.+", "revision"}) synchronizer->AddPolicy(SyncPolicy::DoNotDescend, pattern);
    synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
    // The status is read right after Run returns, so this test expects Run to return only once the
    // pass has ended.
    synchronizer->Run(1);
    EXPECT_EQ(synchronizer->GetStatus(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();
    EXPECT_EQ(testsupport::ReadTextFile(destination / "acc/a/b/g.txt"), "gg");
    EXPECT_EQ(testsupport::ReadTextFile(destination / "acc/a/f.txt"), "f");
    EXPECT_FALSE(fs::exists(destination / "acc/cleaned_1"));
    EXPECT_FALSE(fs::exists(destination / "acc/revision"));
    EXPECT_FALSE(fs::exists(destination / "acc/old.txt"));
    // Both catalogs are still in "acc".
    EXPECT_TRUE(from->FolderExists("a"));
    EXPECT_TRUE(to->FileExists("a"));
}

TEST(LegacyCatalogSynchronizerTest, NginxToLocalWithWorkers) {
    // The files are written straight into nginx's root on disk under a fresh folder, so the server
    // lists them without any upload.
    const std::string folder = SharedNginx::FreshFolder("files");
    const std::string served = SharedNginx::Root() + folder;
    // Spreads 20 files over d0, d1 and d2 (7, 7 and 6 files), sized i*11 bytes; f0 is empty and
    // f19 holds 209 bytes.
    for (int i = 0; i < 20; ++i) PutLegacy(served + "/d" + std::to_string(i % 3) + "/f" + std::to_string(i), std::string(i * 11, 'x'));
    testsupport::TempFolder destination;
    const std::string base = webdavtest::HttpBase(folder);
    auto synchronizer = SynchronizationLegacy::CreateCatalogSynchronizer(
        std::make_shared<NavigableFactory>([base] {
            return std::make_shared<SynchronizationLegacy::WebDavCatalog>(webdavtest::MakeWebDav({base}).link);
        }),
        std::make_shared<NavigableFactory>([&destination] {
            return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(destination.Path());
        }));
    // Start returns at once; Wait blocks until the workers stop and returns the final status.
    synchronizer->Start(3);
    EXPECT_EQ(synchronizer->Wait(), ICatalogSynchronizer::Status::Finished) << synchronizer->GetErrorMessage();
    for (int i = 0; i < 20; ++i) {
        const std::string name = "/d" + std::to_string(i % 3) + "/f" + std::to_string(i);
        EXPECT_EQ(testsupport::ReadTextFile(destination.Path() + name), std::string(i * 11, 'x')) << name;
    }
}

}  // namespace

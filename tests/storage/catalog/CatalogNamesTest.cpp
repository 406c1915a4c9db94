/*
 * Tests helpers declared with catalog names: parsing of remote catalog family names, the temporary
 * upload path, the registry of network share connections, the shared root of memory catalogs, and
 * the default code of the backup register exception. The registry and shared-root tests use
 * process-wide state and must leave it empty when they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/MemoryCatalog.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

TEST(CatalogNamesTest, FamilyNamesIgnoreCase) {
    EXPECT_EQ(RemoteCatalogFamilyFromString("webdavs"), RemoteCatalogFamily::WebDavs);
    // Case is ignored, and "WebDavNS" and "WEBDAVN" are accepted as the secure and plain WebDAV
    // families.
    EXPECT_EQ(RemoteCatalogFamilyFromString("WebDavNS"), RemoteCatalogFamily::WebDavs);
    EXPECT_EQ(RemoteCatalogFamilyFromString("azure"), RemoteCatalogFamily::Azure);
    EXPECT_EQ(RemoteCatalogFamilyFromString("WEBDAVN"), RemoteCatalogFamily::WebDav);
    EXPECT_EQ(RemoteCatalogFamilyFromString("fs"), RemoteCatalogFamily::FileSystem);
    // A leading space or an unknown suffix is refused, not trimmed, and the message repeats the
    // input as it was given.
    for (const std::string bad : {"", " FS", "WEBDAVX"}) {
        try {
            RemoteCatalogFamilyFromString(bad);
            FAIL() << bad;
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 105);
            EXPECT_EQ(failure.Message(), "Invalid RemoteCatalogFamily " + bad);
        }
    }
}

TEST(CatalogNamesTest, TemporaryUploadPath) {
    // The underscore goes only in front of the last path element.
    EXPECT_EQ(TemporaryUploadPath("a/b/c.dat").String(), "a/b/_c.dat");
    EXPECT_EQ(TemporaryUploadPath("c.dat").String(), "_c.dat");
}

TEST(CatalogNamesTest, ShareConnectionsAreSharedByRootAndUser) {
    // The same root and user share one connection, which keeps the first password. User matching
    // is case-sensitive, so "USER" gets a connection of its own.
    auto first = NetworkShareConnectionRegistry::Acquire("//srv/share", "user", "one");
    auto second = NetworkShareConnectionRegistry::Acquire("//srv/share", "user", "two");
    auto other = NetworkShareConnectionRegistry::Acquire("//srv/share", "USER", "three");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->password, "one");
    EXPECT_NE(first, other);
    // Size counts distinct connections, and the shared one stays until its last holder releases
    // it, so two remain here.
    NetworkShareConnectionRegistry::Release(second);
    second.reset();
    EXPECT_EQ(NetworkShareConnectionRegistry::Size(), 2u);
    NetworkShareConnectionRegistry::Release(first);
    first.reset();
    NetworkShareConnectionRegistry::Release(other);
    other.reset();
    EXPECT_EQ(NetworkShareConnectionRegistry::Size(), 0u);
}

TEST(CatalogNamesTest, SharedMemoryTreeLivesWhileAShareHolderLives) {
    {
        // Shared memory catalogs see one tree while any of them lives. Once both are destroyed, a
        // new one starts empty.
        MemoryCatalog first(true, 8);
        first.CreateFolder("x");
        MemoryCatalog second(true, 8);
        EXPECT_TRUE(second.FolderExists("x"));
    }
    {
        MemoryCatalog later(true, 8);
        EXPECT_TRUE(later.List("").empty());
    }
    logtest::DefaultLoggerCapture log;
    // Releasing null does not throw. It logs exactly one record, at level 2.
    MemoryCatalogSharedRoot::Release(nullptr);
    EXPECT_EQ(log.Records(), (std::vector<std::pair<int32_t, std::string>>{
                                 {2, "MemoryCatalog: trying to release non-existent catalog."}}));
}

TEST(CatalogNamesTest, BackupRegisterException) {
    const BackupRegisterSynchronizationException coded("Out of range", 101);
    EXPECT_EQ(coded.Code(), 101);
    EXPECT_STREQ(coded.what(), "Out of range");
    // Built without a code, the exception still reports 101.
    EXPECT_EQ(BackupRegisterSynchronizationException("x").Code(), 101);
}

}  // namespace

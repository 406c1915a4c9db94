/*
 * Checks the legacy WebDAV catalog's navigation against the shared nginx. Descending into a
 * missing folder without creation lets List fail with a 404 not-found exception, while descending
 * with creation makes the folders on the server. Writes land at the current position. Ascending
 * past the starting point throws, and so does any name that is not a single plain entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/webdav/LegacyWebDavCatalog.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using namespace catalogtest;
using namespace webdavtest;

TEST(LegacyWebDavCatalogTest, NavigatesCreatesWhereAskedAndRefusesEscapes) {
    const std::string folder = SharedNginx::FreshFolder("files");
    WebDavSubject subject = MakeWebDav({HttpBase(folder)});
    SynchronizationLegacy::WebDavCatalog dav(subject.link);

    // Descend does not fail here even though the folder is missing; the failure shows only at the
    // List that follows.
    dav.Descend("missing", false);
    try {
        dav.List();
        ADD_FAILURE();
    } catch (const ResourceNotFoundException& failure) {
        EXPECT_STREQ(failure.what(), "[WebDAV Protocol] Failed to list : Not Found (404)");
    }
    dav.Ascend();
    // Below a Descend that asks for creation, a missing folder is made and listed.
    dav.Descend("a", true);
    dav.Descend("b", false);
    EXPECT_TRUE(dav.List().empty());
    EXPECT_TRUE(std::filesystem::is_directory(SharedNginx::Root() + folder + "/a/b"));
    const DataStreamPtr writer = dav.CreateFileWriter("f.txt");
    RecordingCallback supply(Bytes("navigable"));
    writer->Transfer(supply, OptionalByteCount(9));
    EXPECT_EQ(testsupport::ReadTextFile(SharedNginx::Root() + folder + "/a/b/f.txt"), "navigable");
    EXPECT_EQ(Names(dav.List()), std::vector<std::string>{"f.txt"});
    // Two Ascends undo the two Descends, so the third has nothing left to leave and throws.
    dav.Ascend();
    dav.Ascend();
    EXPECT_THROW(dav.Ascend(), GeneralSynchronizationException);
    // Covers parent, self, empty, a slash path and a backslash path; each must be refused by
    // Descend and by FileExists alike.
    for (const std::string name : {"..", ".", "", "a/b", "..\\x"}) {
        EXPECT_THROW(dav.Descend(name, false), GeneralSynchronizationException) << name;
        EXPECT_THROW(dav.FileExists(name), GeneralSynchronizationException) << name;
    }
}

}  // namespace

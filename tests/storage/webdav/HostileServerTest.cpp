// Listings from a scripted server: other dialects are read, names that
// would leave their folder and replies that are no XML are refused.
#include <gtest/gtest.h>

#include "core/util/SynchronizationException.h"
#include "tests/storage/catalog/CatalogTestSupport.h"
#include "tests/storage/webdav/WebDavTestSupport.h"

namespace {

using namespace webdavtest;

std::string ListFailure(const std::string& base) {
    try {
        MakeWebDav({base}).catalog->List("");
        return "listed";
    } catch (const Exception& failure) {
        return std::to_string(failure.Code()) + " " + failure.what();
    }
}

TEST(HostileServerTest, ListingsAreReadOrRefusedWithTheUrl) {
    ScriptedWebDavPeer peer;
    EXPECT_EQ(catalogtest::Names(MakeWebDav({peer.Url("/lp1")}).catalog->List("")),
              (std::vector<std::string>{"a b.txt", "c+d.txt"}));
    const std::string evil = ListFailure(peer.Url("/evil"));
    EXPECT_EQ(evil.rfind("224 [WebDAV Protocol] Invalid PROPFIND reply from " + peer.Url("/evil/") + ": refused entry name \"../../escape.txt\"", 0),
              0u)
        << evil;
    EXPECT_EQ(ListFailure(peer.Url("/garbage")),
              "224 [WebDAV Protocol] Invalid PROPFIND reply from " + peer.Url("/garbage/") +
                  ": not an XML multistatus document");
}

// A node that answers a small file's range with far more: the read fails
// instead of holding the flood.
TEST(HostileServerTest, AReadThatBringsMoreThanItsRangeFails) {
    ScriptedWebDavPeer peer;
    auto webdav = MakeWebDav({peer.Url("/flood")});
    const DataStreamPtr reader = webdav.catalog->CreateFileReader(SharedPath("small.cab"));
    catalogtest::RecordingCallback callback;
    try {
        reader->Transfer(callback, OptionalByteCount(2));
        ADD_FAILURE() << "the flood was taken";
    } catch (const GeneralSynchronizationException& failure) {
        EXPECT_EQ(failure.Code(), 223);
        EXPECT_EQ(std::string(failure.what()),
                  "[WebDAV Protocol] Failed to download file : the node sent more than the 2 bytes asked for of small.cab");
    }
    EXPECT_LE(callback.received.size(), 2u);
}

}  // namespace

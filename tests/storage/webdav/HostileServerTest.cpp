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

}  // namespace

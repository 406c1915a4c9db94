/*
 * Checks UriSet with one address, none and three: an empty set gives an empty Uri from both
 * Current and PickRandom, and picks among three hosts spread about evenly.
 */
#include <gtest/gtest.h>

#include <map>

#include "storage/webdav/UriSet.h"

namespace {

TEST(UriSetTest, OneEmptyAndSeveralAddresses) {
    UriSet one({"http://a:80/dav"});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(one.PickRandom().Host, "a");
    EXPECT_EQ(one.Current().Path, "/dav");

    UriSet none({});
    EXPECT_EQ(none.Current().ToString(), "");
    EXPECT_EQ(none.PickRandom().ToString(), "");

    UriSet three({"http://a:1/", "http://b:1/", "http://c:1/"});
    std::map<std::string, int> seen;
    int repeats = 0;
    std::string previous = three.Current().Host;
    for (int i = 0; i < 3000; ++i) {
        const std::string host = three.PickRandom().Host;
        ++seen[host];
        repeats += host == previous;
        previous = host;
    }
    ASSERT_EQ(seen.size(), 3u);
    // 3000 picks should give each host about 1000, within 150.
    for (const auto& [host, count] : seen) EXPECT_NEAR(count, 1000, 150) << host;
    // A repeated host shows that PickRandom may pick the previous one again.
    EXPECT_GT(repeats, 0);
}

}  // namespace

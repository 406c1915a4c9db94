#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/management/StalledManagementNodes.h"
#include "service/cluster/ManagementNodeList.h"

namespace {

// Connection times by "host:port"; hosts not listed are unreachable.
struct NodeListTimes {
    std::map<std::string, double> seconds;
    std::vector<std::string> measured;

    ManagementNodeTimer Timer() {
        return [this](const NetworkAddress& address, const ProxySettings&) {
            measured.push_back(address.ToString());
            const auto found = seconds.find(address.ToString());
            if (found == seconds.end()) throw std::runtime_error("not reached");
            return found->second;
        };
    }
};

std::vector<std::string> NodeListHosts(IManagementNodeProvider& list) {
    std::vector<std::string> hosts;
    auto iterator = list.EnumerateLocations();
    ManagementNodeLocation location;
    while (iterator->Next(location)) hosts.push_back(location.Address.ToString());
    return hosts;
}

ManagementNodeLocation NodeListLocation(const std::string& host, const std::string& password = "pw") {
    ManagementNodeLocation location;
    location.Address = NetworkAddress::Parse(host);
    location.HttpUserName = "user";
    location.HttpPassword = password;
    return location;
}

}  // namespace

TEST(ManagementNodeListTest, AddressTextGivesTheDistinctNodesInAddressOrderWhenNoneAnswers) {
    struct Case {
        std::string text;
        std::vector<std::string> nodes;
    };
    const std::vector<Case> cases = {
        {"c.example;a.example,b.example", {"a.example", "b.example", "c.example"}},
        // Two separators in a row leave an empty piece, which names no node:
        // a request to a node without a host would go to standard output.
        {"b.example,,a.example", {"a.example", "b.example"}},
        {"", {}},
        {"https://", {}},
        {"b.example,a.example,b.example", {"a.example", "b.example"}},
        {" b.example , a.example;\tb.example", {"a.example", "b.example"}},
        {"  ", {}},
        {"a.example:443,a.example", {"a.example", "a.example:443"}},
        {"https://u:p@a.example:8443/manserv?x=1;a.example:8443", {"a.example:8443"}},
        // Case counts: two different nodes.
        {"A.example,a.example", {"A.example", "a.example"}},
    };
    for (const Case& c : cases) {
        NodeListTimes times;
        ManagementNodeList list(c.text, "user", "pw", ProxySettings(), times.Timer());
        EXPECT_EQ(NodeListHosts(list), c.nodes) << c.text;
    }
}

TEST(ManagementNodeListTest, NodesCarryTheCredentialsAndAreMeasuredOnPort443ByDefault) {
    NodeListTimes times;
    ManagementNodeList list("a.example,b.example:8443", "user", "pw", ProxySettings(), times.Timer());
    EXPECT_EQ(times.measured, (std::vector<std::string>{"a.example:443", "b.example:8443"}));
    auto iterator = list.EnumerateLocations();
    ManagementNodeLocation location;
    ASSERT_TRUE(iterator->Next(location));
    EXPECT_EQ(location, NodeListLocation("a.example"));
    EXPECT_EQ(location.Address.Port, "");
}

TEST(ManagementNodeListTest, FastestFirstUnreachedLastAndFailedNodesBehindTheOthers) {
    NodeListTimes times;
    times.seconds = {{"c.example:443", 0.1}, {"a.example:443", 0.3}, {"b.example:443", 0.2}};
    ManagementNodeList list("z.example,a.example,b.example,c.example,y.example", "user", "pw", ProxySettings(),
                            times.Timer());
    EXPECT_EQ(NodeListHosts(list),
              (std::vector<std::string>{"c.example", "b.example", "a.example", "y.example", "z.example"}));

    auto before = list.EnumerateLocations();
    list.MarkFailed(NodeListLocation("c.example"));
    EXPECT_EQ(NodeListHosts(list),
              (std::vector<std::string>{"b.example", "a.example", "y.example", "z.example", "c.example"}));
    // An enumeration begun earlier keeps its own order.
    std::vector<std::string> earlier;
    ManagementNodeLocation location;
    while (before->Next(location)) earlier.push_back(location.Address.ToString());
    EXPECT_EQ(earlier, (std::vector<std::string>{"c.example", "b.example", "a.example", "y.example", "z.example"}));
    // Past the end it stays there and leaves the record alone.
    location = NodeListLocation("kept");
    EXPECT_FALSE(before->Next(location));
    EXPECT_EQ(location, NodeListLocation("kept"));

    // Unknown nodes, or one that differs only in its password, move nothing.
    list.MarkFailed(NodeListLocation("x.example"));
    list.MarkFailed(NodeListLocation("b.example", "other"));
    EXPECT_EQ(NodeListHosts(list).front(), "b.example");

    // A refresh measures again and forgets the failures.
    times.seconds["a.example:443"] = 0.05;
    list.Refresh(ProxySettings());
    EXPECT_EQ(NodeListHosts(list),
              (std::vector<std::string>{"a.example", "c.example", "b.example", "y.example", "z.example"}));
}

TEST(ManagementNodeListTest, MarkingTheOnlyNodeFailedKeepsIt) {
    NodeListTimes times;
    ManagementNodeList list("a.example", "user", "pw", ProxySettings(), times.Timer());
    list.MarkFailed(NodeListLocation("a.example"));
    EXPECT_EQ(NodeListHosts(list), (std::vector<std::string>{"a.example"}));
}

TEST(ManagementNodeListTest, RefreshThatFailsPartWayKeepsThePreviousOrder) {
    NodeListTimes times;
    times.seconds = {{"a.example:443", 0.2}, {"b.example:443", 0.1}};
    bool failNow = false;
    ManagementNodeTimer timer = times.Timer();
    ManagementNodeList list("a.example,b.example", "user", "pw", ProxySettings(),
                            [&](const NetworkAddress& address, const ProxySettings& proxy) -> double {
                                // Not a std::exception: the refresh does not absorb it.
                                if (failNow && address.Host == "b.example") throw 42;
                                return timer(address, proxy);
                            });
    failNow = true;
    EXPECT_THROW(list.Refresh(ProxySettings()), int);
    EXPECT_EQ(NodeListHosts(list), (std::vector<std::string>{"b.example", "a.example"}));
}

// A node that stalled a call earlier in the process answers its connection
// test as fast as ever; every list built later asks it last (behind the
// unreached ones too), port 443 whether written or not, without testing it.
// The list's periodic rebuild measures every node anew, so that a node
// that has recovered ranks by its time again.
TEST(ManagementNodeListTest, ANodeThatStalledIsAskedLastUntilTheListIsRebuilt) {
    ForgetStalledManagementNodes();
    RememberStalledManagementNode(NetworkAddress::Parse("a.example"));
    NodeListTimes times;
    times.seconds = {{"a.example:443", 0.01}, {"b.example:443", 0.2}};
    ManagementNodeList list("a.example:443,b.example,c.example", "user", "pw", ProxySettings(), times.Timer());
    const std::vector<std::string> stalledLast = {"b.example", "c.example", "a.example:443"};
    EXPECT_EQ(NodeListHosts(list), stalledLast);
    ManagementNodeList later("a.example,b.example,c.example", "user", "pw", ProxySettings(), times.Timer());
    EXPECT_EQ(NodeListHosts(later), (std::vector<std::string>{"b.example", "c.example", "a.example"}));
    EXPECT_EQ(std::count(times.measured.begin(), times.measured.end(), "a.example:443"), 0);

    list.Refresh(ProxySettings());
    EXPECT_EQ(NodeListHosts(list), (std::vector<std::string>{"a.example:443", "b.example", "c.example"}));
    EXPECT_FALSE(ManagementNodeHasStalled(NetworkAddress::Parse("a.example")));
    ForgetStalledManagementNodes();
}

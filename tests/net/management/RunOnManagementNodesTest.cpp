/*
 * Tests RunOnManagementNodes, which runs an action against the provider's management nodes in list
 * order until one of them returns. A parameterised table gives each node a scripted outcome, then
 * checks which node answered, what failure reached the caller, how many nodes landed in
 * provider.failed and which warnings were logged. Further tests check how provider.nodes is
 * reordered after failures, and that a walk whose attempts each take 400 s on a fake clock still
 * asks every node once. Each node is LocalNode(n) with port n, so the action can recover the
 * node's list index from its port. A final test covers ManagementNodeLocation URIs and the
 * ordering given by NodeLocationLess.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/Exception.h"
#include "core/util/RetryableActionException.h"
#include "net/management/ManagementNodeExceptions.h"
#include "net/management/RunOnManagementNodes.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/management/ManagementNodeTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using nodetest::LocalNode;
using nodetest::TestNodeProvider;

// What one node does when the action runs on it.
enum class NodeOutcome { Answers, Unreachable, Unauthorized, WrongCredentials, Busy6305, Refuses105, NotAnException };

// Turns a scripted outcome into what the walk reacts to: a normal return, or one of several
// exception types. Each exception carries the message and code that the table later expects to see
// logged or rethrown.
void ActOnNode(NodeOutcome outcome) {
    switch (outcome) {
        case NodeOutcome::Answers: return;
        case NodeOutcome::Unreachable: throw NoConnectionException("refused", 209);
        case NodeOutcome::Unauthorized: throw UnauthorizedException("401 here");
        case NodeOutcome::WrongCredentials:
            throw ManagementNodeHelper::ManagementNodeAuthenticationException("wrong device");
        case NodeOutcome::Busy6305: throw ManagementNodeHelper::ManagementNodeException("busy", 6305);
        case NodeOutcome::Refuses105: throw SpecificException<105>("no such storage");
        case NodeOutcome::NotAnException: throw std::runtime_error("memory");
    }
}

// One row of the table. answeringNode is the zero-based list index whose action returned.
// failureCode stays 0 when nothing failed or the failure was not an Exception. markedFailed is the
// size of provider.failed afterwards, and warnings are the captured log texts in order.
struct WalkCase {
    const char* name;
    std::vector<NodeOutcome> outcomes;  // one per node, in list order
    int answeringNode;                  // -1: the walk fails
    const char* failure;                // what() of the failure, when it fails
    int32_t failureCode;
    size_t markedFailed;
    std::vector<std::string> warnings;
};

class RunOnManagementNodesTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(RunOnManagementNodesTest, WalksTheNodesAsTheFailureSays) {
    const WalkCase& walk = GetParam();
    TestNodeProvider provider;
    // Ports run 1..n, so the node at list index i is LocalNode(i + 1), and the action maps the
    // port back to i.
    for (size_t index = 0; index < walk.outcomes.size(); ++index) {
        provider.nodes.push_back(LocalNode(static_cast<int>(index + 1)));
    }
    logtest::DefaultLoggerCapture log(1);
    int answered = -1;
    std::string failure;
    int32_t code = 0;
    try {
        RunOnManagementNodes(provider, [&](const ManagementNodeLocation& node) {
            const int index = std::stoi(node.Address.Port) - 1;
            ActOnNode(walk.outcomes.at(static_cast<size_t>(index)));
            // Set only after ActOnNode returns, so it records the node that answered and stays -1
            // when every attempt threw.
            answered = index;
        });
    } catch (const Exception& error) {
        failure = error.what();
        code = error.Code();
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
    EXPECT_EQ(answered, walk.answeringNode);
    EXPECT_EQ(failure, walk.failure);
    EXPECT_EQ(code, walk.failureCode);
    EXPECT_EQ(provider.failed.size(), walk.markedFailed);
    EXPECT_EQ(log.Texts(), walk.warnings);
}

using O = NodeOutcome;
// For example, UnreachableThenAnswer: node 1 throws NoConnectionException, which is logged with
// its address and marked failed, and node 2 answers, giving answered 1 and markedFailed 1.
// Unauthorized failures mark nodes failed without a warning, and the last one is rethrown instead
// of 1704. A 105 refusal is logged but ends the walk at once, marking nothing. With no nodes, 1704
// is thrown and nothing is logged.
INSTANTIATE_TEST_SUITE_P(
    Walks, RunOnManagementNodesTest,
    ::testing::Values(
        WalkCase{"FirstAnswers", {O::Answers, O::Answers}, 0, "", 0, 0, {}},
        WalkCase{"UnreachableThenAnswer", {O::Unreachable, O::Answers}, 1, "", 0, 1,
                 {"Connection to management node (localhost:1) failed, switching to next node. Error: refused"}},
        WalkCase{"AllUnreachable", {O::Unreachable, O::Unreachable}, -1, "Management service unavailable", 1704, 2,
                 {"Connection to management node (localhost:1) failed, switching to next node. Error: refused",
                  "Connection to management node (localhost:2) failed, switching to next node. Error: refused"}},
        WalkCase{"UnauthorizedEverywhere", {O::Unauthorized, O::Unauthorized}, -1, "401 here", 241, 2, {}},
        WalkCase{"WrongCredentialsThenAnswer", {O::WrongCredentials, O::Answers}, 1, "", 0, 1, {}},
        WalkCase{"Busy6305ThenAnswer", {O::Busy6305, O::Answers}, 1, "", 0, 1,
                 {"Operation on management node (localhost:1) failed. Error: busy"}},
        WalkCase{"Busy6305Everywhere", {O::Busy6305}, -1, "Management service unavailable", 1704, 1,
                 {"Operation on management node (localhost:1) failed. Error: busy"}},
        WalkCase{"RefusalEndsTheWalk", {O::Refuses105, O::Answers}, -1, "no such storage", 105, 0,
                 {"Operation on management node (localhost:1) failed. Error: no such storage"}},
        WalkCase{"ForeignFailurePassesUnlogged", {O::NotAnException, O::Answers}, -1, "memory", 0, 0, {}},
        WalkCase{"NoNodeAtAll", {}, -1, "Management service unavailable", 1704, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Even though every node fails, the provider's node order must come out exactly as it went in.
TEST(RunOnManagementNodesOrder, AllUnreachableLeavesTheStartOrder) {
    TestNodeProvider provider;
    provider.nodes = {LocalNode(1), LocalNode(2), LocalNode(3)};
    const auto start = provider.nodes;
    EXPECT_THROW(RunOnManagementNodes(provider, [](const ManagementNodeLocation&) {
                     throw NoConnectionException("refused", 209);
                 }),
                 ManagementServiceUnavailableException);
    EXPECT_EQ(provider.nodes, start);
}

// Node 1 fails and node 2 answers, so node 3 is never tried. The failed node is moved to the end
// of the list, so the next run starts with node 2.
TEST(RunOnManagementNodesOrder, AFailedNodeGoesLastForTheNextRun) {
    TestNodeProvider provider;
    provider.nodes = {LocalNode(1), LocalNode(2), LocalNode(3)};
    std::vector<std::string> tried;
    RunOnManagementNodes(provider, [&](const ManagementNodeLocation& node) {
        tried.push_back(node.Address.Port);
        if (node.Address.Port == "1") throw NoConnectionException("refused", 209);
    });
    EXPECT_EQ(tried, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(provider.nodes.back(), LocalNode(1));
}

// Each node takes 400 s to fail: however long the walk has taken, every
// node is asked once before the walk gives up.
TEST(RunOnManagementNodesOrder, EveryNodeIsAskedOnceHoweverLongTheOthersTook) {
    // The fake clock moves only through Advance, so the elapsed time in each action is exact.
    ScopedFakeClock clock;
    TestNodeProvider provider;
    provider.nodes = {LocalNode(1), LocalNode(2), LocalNode(3)};
    std::vector<std::string> tried;
    const auto slowFailure = [&](const ManagementNodeLocation& node) {
        tried.push_back(node.Address.Port);
        clock.Advance(400000);
        throw NoConnectionException("stalled", 201);
    };
    EXPECT_THROW(RunOnManagementNodes(provider, slowFailure), ManagementServiceUnavailableException);
    EXPECT_EQ(tried, (std::vector<std::string>{"1", "2", "3"}));
    // A refusal of the credentials stays the failure the caller sees.
    tried.clear();
    EXPECT_THROW(RunOnManagementNodes(provider,
                                      [&](const ManagementNodeLocation& node) {
                                          tried.push_back(node.Address.Port);
                                          clock.Advance(400000);
                                          throw UnauthorizedException("401 here");
                                      }),
                 UnauthorizedException);
    // All three nodes are still asked, and the unauthorized failure is rethrown instead of the
    // service-unavailable one.
    EXPECT_EQ(tried.size(), 3u);
}

// GetUri always uses https and leaves out the colon when the port is empty. NodeLocationLess
// compares hosts byte by byte and case-sensitively ('N' sorts before 'n'), puts a prefix before
// its longer form, lets HttpUserName break ties, and is false for equal locations.
TEST(ManagementNodeLocationTest, UriAndOrder) {
    EXPECT_EQ(LocalNode(8443).GetUri().ToString(), "https://localhost:8443");
    ManagementNodeLocation bare;
    bare.Address = NetworkAddress("node1", "");
    EXPECT_EQ(bare.GetUri().ToString(), "https://node1");
    // Case counts, a prefix comes first, then the credentials decide.
    ManagementNodeLocation upper = bare, longer = bare, withUser = bare;
    upper.Address.Host = "Node1";
    longer.Address.Host = "node10";
    withUser.HttpUserName = "u";
    EXPECT_TRUE(NodeLocationLess(upper, bare));
    EXPECT_TRUE(NodeLocationLess(bare, longer));
    EXPECT_TRUE(NodeLocationLess(bare, withUser));
    EXPECT_FALSE(NodeLocationLess(bare, bare));
    ManagementNodeLocation high = bare;
    high.Address.Host = "node\xC3";
    // The first difference is at byte 4, '1' against a byte above 0x7F. If char were compared as
    // signed, that byte would be negative and "high" would sort first.
    EXPECT_TRUE(NodeLocationLess(longer, high));  // bytes compare as unsigned
}

}  // namespace

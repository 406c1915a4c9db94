// "cloud.storages.list" and "cloud.storage.nodes.list" after "cloud" on one
// command line, against the fake management service.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

// Partner 12 gets "Default", which has two nodes, and "Empty", which has none. "Elsewhere" belongs
// to partner 99. The "Main" storage in the outputs is not added here.
class ListCommandsTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        FakeCloud& cloud = m_server->Cloud();
        const int defaultStorage = cloud.AddStorage(FakeStorage{0, "Default", 12, 1});
        cloud.AddStorage(FakeStorage{0, "Empty", 12, 1});
        cloud.AddStorage(FakeStorage{0, "Elsewhere", 99, 1});
        // The nodes are added as sn-b then sn-a, so output in that order shows the service's
        // order, not a sorted one.
        for (const auto& [name, host] : {std::pair{"sn-b", "10.0.0.5"}, std::pair{"sn-a", "node2.example"}}) {
            FakeStorageNode node;
            node.storageId = defaultStorage;
            node.name = name;
            node.family = node.user = node.password = node.path = "x";
            node.host = host;
            cloud.AddStorageNode(node);
        }
    }
};

TEST_F(ListCommandsTest, ListsKeepTheServiceOrder) {
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.storages.list", "cloud.storage.nodes.list"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The nodes follow the storages because the commands run in the order given.
    EXPECT_EQ(result.out, "Main\nDefault\nEmpty\nsn-b (10.0.0.5)\nsn-a (node2.example)\n");
    // Each command opens its own session and logs in again (the log's
    // order across connections is not the sending order).
    std::vector<std::string> operations = Operations();
    std::sort(operations.begin(), operations.end());
    // Three log-ins: one by "cloud" and one by each command. The node listing also enumerates
    // storages to find the one it needs, hence the two EnumerateStorages.
    EXPECT_EQ(operations, (std::vector<std::string>{"Authenticate", "Authenticate", "Authenticate",
                                                    "EnumerateStorageNodes", "EnumerateStorages",
                                                    "EnumerateStorages"}));
}

TEST_F(ListCommandsTest, StorageNameSelectsTheStorage) {
    struct Case {
        std::string argument;
        int exitCode;
        std::string out;
        std::string err;
    };
    // Each case runs separately with its own argument and exact expected output.
    const Case cases[] = {
        {"-storage-name=Default", 0, "sn-b (10.0.0.5)\nsn-a (node2.example)\n", ""},
        // Empty: the first storage the service returns.
        {"-storage-name=", 0, "", ""},
        {"-storage-name=Empty", 0, "", ""},
        {"-storage-name=default", 1, "",
         "Error: Command `cloud.storage.nodes.list' failed: Storage \"default\" not found\n"},
        // Another partner's storage is not listed for this one.
        {"-storage-name=Elsewhere", 1, "",
         "Error: Command `cloud.storage.nodes.list' failed: Storage \"Elsewhere\" not found\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.argument);
        const testsupport::ProgramResult result =
            Run(LoggedIn({"cloud.storage.nodes.list", testCase.argument}));
        EXPECT_EQ(result.exitCode, testCase.exitCode);
        EXPECT_EQ(result.out, testCase.out);
        EXPECT_EQ(result.err, testCase.err);
    }
}

TEST_F(ListCommandsTest, AVisaFromAnEarlierRunServesTheLists) {
    // "-print-visa" prints the visa followed by one newline, which is cut off below.
    const testsupport::ProgramResult login = Run(LoggedIn({"-print-visa"}));
    ASSERT_EQ(login.exitCode, 0) << login.err;
    const std::string visa = login.out.substr(0, login.out.size() - 1);
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", Servers(), "-visa", visa, "cloud.storages.list"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Main\nDefault\nEmpty\n");
    std::vector<std::string> operations = Operations();
    std::sort(operations.begin(), operations.end());
    // The only Authenticate is from the first run. The second run, given the visa, lists storages
    // without logging in.
    EXPECT_EQ(operations, (std::vector<std::string>{"Authenticate", "EnumerateStorages"}));
}

// An answer that is no message of the service is named as such, not by
// the HTTP status it came with.
TEST_F(ListCommandsTest, AnAnswerInAnotherNamespaceIsNamedForWhatItIs) {
    // The fake answers EnumerateStorages with an element in another namespace. The run fails with
    // exit code 1 and nothing is printed.
    m_server->Rules().Add(ParseFakeRule("EnumerateStorages=wrong-namespace"));
    const testsupport::ProgramResult result = Run(LoggedIn({"cloud.storages.list"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Error: Command `cloud.storages.list' failed: Validation constraint violation: tag name or "
                          "namespace mismatch in element 'mansvc:EnumerateStoragesResponse'\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace

// "tessarine.search" and "tessarine.create" as the real program against a
// stand-in customer-record service over TLS (its certificate from the
// branding file's trusted pair): the requests compared with documents
// written by hand, the printed layout with golden output.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>

#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/support/TextFile.h"

namespace {

class TessarineCommandsTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        std::filesystem::copy_file(m_credentials.keyFile, m_responder / "server.pem");
        WriteTestFile(m_responder / "password", kServicePassword);
        // Registers in the base fixture both passwords that the tests pass on command lines: the
        // service password and the create command's "-password" value.
        m_secrets = {kServicePassword, "p<w>"};
        const std::string ports = m_responder / "ports";
        m_pid = testsupport::SpawnProgram(
            {"/usr/bin/python3",
             std::string(QUINDLE_SOURCE_DIR) + "/tests/fakes/customer_records_responder.py",
             m_responder.Path()},
            m_responder / "out.log", m_responder / "err.log");
        for (int waited = 0; waited < 1200 && !std::filesystem::exists(ports); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The ports file holds a word followed by a port number, and only the number is kept. If
        // parsing fails, port stays 0.
        std::istringstream line(testsupport::ReadTextFile(ports));
        std::string kind;
        int port = 0;
        line >> kind >> port;
        ASSERT_NE(port, 0) << testsupport::ReadTextFile(m_responder / "err.log");
        // Every command in these tests is pointed at this address.
        m_url = "https://127.0.0.1:" + std::to_string(port) + "/xmlrpc.ashx";
    }

    void TearDown() override {
        if (m_pid > 0) {
            // waitpid reaps the killed child. The m_pid > 0 guard skips both calls when SetUp
            // stopped before the spawn.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        CloudProgramFixture::TearDown();
    }

    std::vector<std::string> Search(const std::vector<std::string>& extra) const {
        // The extra arguments come after the address and credentials, so each test adds only its
        // criteria and paging.
        std::vector<std::string> line = {"tessarine.search", "-I", m_url, "-U", "clerk", "-P", kServicePassword};
        line.insert(line.end(), extra.begin(), extra.end());
        return line;
    }

    std::vector<std::string> Create(const std::vector<std::string>& extra) const {
        // Every required create field is filled here. A test that needs one value changed finds
        // the flag and edits the element after it, as FailuresEndTheCommand does for "-fname".
        std::vector<std::string> line = {"tessarine.create", "-I", m_url, "-U", "clerk", "-P", kServicePassword,
                                         "-contact", "1", "-fname", "Ada", "-lname", "Byron", "-email",
                                         "ada@acme.test", "-addr", "1 Main Street", "-city", "London", "-country",
                                         "United Kingdom", "-zip", "N1", "-company", "Acme Ltd", "-customer", "100",
                                         "-username", "ada", "-password", "p<w>"};
        line.insert(line.end(), extra.begin(), extra.end());
        return line;
    }

    // The request bodies the stand-in received, in order.
    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        // bodies.jsonl holds one JSON object per line, and each object's "body" is one request.
        // Lines that do not parse are skipped.
        std::istringstream log(testsupport::ReadTextFile(m_responder / "bodies.jsonl"));
        std::string line;
        Json::CharReaderBuilder builder;
        while (std::getline(log, line)) {
            Json::Value entry;
            std::istringstream in(line);
            std::string errors;
            if (Json::parseFromStream(builder, in, &entry, &errors)) bodies.push_back(entry["body"].asString());
        }
        return bodies;
    }

    void QueueReply(int status, const std::string& reason, const std::string& body) {
        std::filesystem::create_directories(m_responder / "queue");
        Json::Value reply;
        reply["status"] = status;
        reply["reason"] = reason;
        reply["body"] = body;
        WriteTestFile(m_responder / "queue/1.json", Json::writeString(Json::StreamWriterBuilder(), reply));
    }

    // A golden output with the stand-in's address in place of "URL".
    std::string Golden(const std::string& name) const {
        std::string text = Data(name);
        // Only the first "URL" in the golden text is replaced.
        const size_t url = text.find("URL");
        if (url != std::string::npos) text.replace(url, 3, m_url);
        return text;
    }

    static std::string Data(const std::string& name) {
        return testsupport::ReadTextFile(std::string(QUINDLE_SOURCE_DIR) + "/tests/data/" + name);
    }

    static constexpr const char* kServicePassword = "clerk-Pw-93:x";
    testsupport::TempFolder m_responder;
    pid_t m_pid = -1;
    std::string m_url;
};

// "Acme & Sons" puts a character that XML must escape into the request that is compared. The find
// check shows the echoed arguments mask the password, and exactly one request must have been sent.
TEST_F(TessarineCommandsTest, SearchEchoesMaskedArgumentsSendsTheCriteriaAndPrintsTheCustomers) {
    const testsupport::ProgramResult result =
        Run(Search({"-fname", "Ada", "-lname", "Byron", "-company", "Acme & Sons", "-email", "ada@acme.test",
                    "-page", "2", "-psize", "10"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Golden("cloud/tessarine-search.out"));
    EXPECT_EQ(result.out.find(kServicePassword), std::string::npos);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{Data("customers/search-command.xml")}));
}

TEST_F(TessarineCommandsTest, MachineReadableSearchWithoutCriteriaPrintsOnlyTheResult) {
    // The canned reply carries result code 3, message "none" and no items. Machine-readable mode
    // prints only this as a [RET] block with an empty items entry.
    QueueReply(200, "OK", "<customerSearchResponse><result code=\"3\">none</result></customerSearchResponse>");
    const testsupport::ProgramResult result =
        Run({"-machine-readable", "tessarine.search", "-I", m_url, "-U", "clerk", "-P", kServicePassword,
             "-page", "1", "-psize", "50"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "[RET]\n* rcode: 3\n* rmessage: 'none'\n* items: \n");
    // No criterion, only paging and options.
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"<customerSearchRequest>\n"
                                                  "  <criteria />\n"
                                                  "  <paging pageNo=\"1\" pageSize=\"50\" />\n"
                                                  "  <options matchExact=\"0\" matchSimilar=\"0\" />\n"
                                                  "</customerSearchRequest>\n"}));
}

// The reply reports new customer 42 and one similar customer, 7, with contact 70, which the golden
// output must list. "p<w>" must not appear in the output.
TEST_F(TessarineCommandsTest, CreateSendsOneCustomerAndPrintsSimilarOnes) {
    QueueReply(200, "OK",
               "<createCustomerResponse><result code=\"0\">OK</result><customerId>42</customerId>"
               "<similar-customers><items><customer><company>Acme Ltd</company><customerTypeId>100</customerTypeId>"
               "<customerId>7</customerId><contacts><contact><contactTypeId>1</contactTypeId>"
               "<firstName>Ada</firstName><lastName>Byron</lastName><email>ada@acme.test</email>"
               "<address1>1 Main Street</address1><city>London</city><country>United Kingdom</country>"
               "<zipCode>N1</zipCode><contactId>70</contactId></contact></contacts></customer>"
               "</items></similar-customers></createCustomerResponse>");
    const testsupport::ProgramResult result = Run(Create({"-tel", "+44 20 0000", "-culture", "en-GB"}));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, Golden("cloud/tessarine-create.out"));
    EXPECT_EQ(result.out.find("p<w>"), std::string::npos);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{Data("customers/create-command.xml")}));
}

TEST_F(TessarineCommandsTest, FailuresEndTheCommand) {
    struct Case {
        const char* what;
        std::vector<std::string> line;
        std::string reply;  // empty: the stand-in's own answer
        int status;
        std::string err;
        // 0 means the command failed before sending anything.
        size_t bodies;
    };
    // A copy of the full create line with the value after "-fname" blanked.
    std::vector<std::string> emptyName = Create({});
    *(std::find(emptyName.begin(), emptyName.end(), "-fname") + 1) = "";
    const Case cases[] = {
        {"empty required value", emptyName, "", 200, "...Command `tessarine.create' failed: ", 0},
        {"refused credentials", {"tessarine.search", "-I", "", "-U", "clerk", "-P", "wrong", "-page", "1",
                                 "-psize", "1"},
         "", 401, "...(8000)", 1},
        {"status outside 2xx", Search({"-page", "1", "-psize", "1"}), "<x/>", 500, "...(8000)", 1},
        {"malformed reply", Search({"-page", "1", "-psize", "1"}),
         "<customerSearchResponse>text</customerSearchResponse>", 200, "...(8001)", 1},
    };
    // Each case is copied by value so its line can be edited without touching the const table.
    for (Case testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Removing the log makes Bodies() count only this run's requests.
        std::filesystem::remove(m_responder / "bodies.jsonl");
        if (!testCase.reply.empty()) QueueReply(testCase.status, "Failed", testCase.reply);
        // The size check keeps index 2 in range.
        if (testCase.line.size() > 2 && testCase.line[2].empty()) testCase.line[2] = m_url;
        // The option goes before the command name.
        testCase.line.insert(testCase.line.begin(), "-machine-readable");
        const testsupport::ProgramResult result = Run(testCase.line);
        EXPECT_EQ(result.exitCode, 1);
        // substr(3) drops the "..." so the rest is matched anywhere in stderr.
        EXPECT_NE(result.err.find(testCase.err.substr(3)), std::string::npos) << result.err;
        EXPECT_EQ(Bodies().size(), testCase.bodies) << result.out;
        // Removes any reply the run did not take, so it cannot answer the next case.
        std::filesystem::remove_all(m_responder / "queue");
    }
}

}  // namespace

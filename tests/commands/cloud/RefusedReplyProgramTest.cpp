// A reply the generated readers refuse part way, through the real program
// against the fake over TLS: the rest of it stays unread on its connection,
// which the service keeps for the next request (the fake's edit rule), and
// no later call may take that rest, or the replies after it, for its own.
// Blanks after the refused element put the rest beyond what the client has
// read off the connection by then.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

constexpr int kLines = 6;

class RefusedReplyProgramTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        AddAccounts();
    }

    void Restart() {
        RestartServer();
        AddAccounts();
    }

    // Both columns and the accounts dev1 to dev6, whose passwords are pw1
    // to pw6.
    void AddAccounts() {
        FakeCloud& cloud = m_server->Cloud();
        m_company = cloud.AddCustomColumn(FakeCustomColumn{0, 12, "Company name"});
        m_contract = cloud.AddCustomColumn(FakeCustomColumn{0, 12, "Contract name"});
        m_accounts.clear();
        for (int line = 1; line <= kLines; ++line) {
            FakeAccount account;
            account.name = "dev" + std::to_string(line);
            account.password = "pw" + std::to_string(line);
            account.partnerId = 12;
            m_accounts.push_back(cloud.AddAccount(account));
        }
    }

    // "devK;pwK;ACME-K;C-K" for each line K.
    testsupport::ProgramResult ImportSixLines() {
        std::string text;
        for (int line = 1; line <= kLines; ++line) {
            const std::string k = std::to_string(line);
            text += "dev" + k + ";pw" + k + ";ACME-" + k + ";C-" + k + "\n";
        }
        const std::string file = m_scratch / "columns.txt";
        WriteTestFile(file, text);
        return Run(LoggedIn({"cloud.custom-columns.import", "-import-file-name", file}));
    }

    // What lines 2 to 6 write, each to its own account.
    std::map<int, std::map<int, std::string>> LinesTwoToSix() const {
        std::map<int, std::map<int, std::string>> values;
        for (int line = 2; line <= kLines; ++line) {
            const std::string k = std::to_string(line);
            values[m_accounts[line - 1]] = {{m_company, "ACME-" + k}, {m_contract, "C-" + k}};
        }
        return values;
    }

    int m_company = 0;
    int m_contract = 0;
    std::vector<int> m_accounts;
};

// Line 1's account look-up gets the refused reply; lines 2 to 6 write to
// their own accounts, and the command reports line 1 alone as failed.
TEST_F(RefusedReplyProgramTest, TheCallsAfterAReplyRefusedPartWayReachTheirOwnReplies) {
    const std::string blanks(20000, ' ');
    const std::string response = "mansvc-15-7-1:GetAccountInfoResponse";
    struct Case {
        std::string refusal;
        std::vector<std::string> rules;
        std::string logged;  // what line 1 failed for
    };
    const std::string mismatch = "tag name or namespace mismatch in element ";
    const std::vector<Case> cases = {
        {"a value its type does not take", {"GetAccountInfo*1=edit:id <id>abc</id>" + blanks},
         "invalid value in element 'id'"},
        {"a value below its type's range", {"GetAccountInfo*1=edit:id <id>0</id>" + blanks},
         "value range or content length violation in element 'id'"},
        {"a text longer than its type allows",
         {"GetAccountInfo*1=edit:name <name>" + std::string(5000, 'n') + "</name>" + blanks},
         "value range or content length violation in element 'name'"},
        {"an enumeration value of a newer service", {"GetAccountInfo*1=edit:mode <mode>Retired</mode>" + blanks},
         "invalid value in element 'mode'"},
        {"a value naming another type", {"GetAccountInfo*1=edit:id <id xsi:type=\"xsd:string\">7</id>" + blanks},
         "type mismatch xsd:string in element 'id'"},
        {"required members missing",
         {"GetAccountInfo*1=edit:" + response + " <" + response + "><accountInfo/></" + response + ">" + blanks},
         "occurrence constraint violation in element '" + response + "'"},
        {"another element than the response",
         {"GetAccountInfo*1=edit:" + response + " <mansvc-15-7-1:GetAccountInfoByIdResponse>" + blanks +
          "</mansvc-15-7-1:GetAccountInfoByIdResponse>"},
         mismatch + "'mansvc-15-7-1:GetAccountInfoByIdResponse'"},
        {"the response in another namespace",
         {"GetAccountInfo*1=edit:" + response + " <" + response +
          " xmlns:mansvc-15-7-1=\"urn:zorv-com:cloud:other\"><accountInfo/>" + blanks + "</" + response + ">"},
         mismatch + "'" + response + "'"},
        {"a fault whose detail is refused",
         {"GetAccountInfo*1=server-fault:101:Busy",
          "GetAccountInfo*1=edit:errorCode <errorCode>abc</errorCode>" + blanks},
         mismatch + "'errorCode'"},
        {"a reply in other namespaces",
         {"GetAccountInfo*1=wrong-namespace", "GetAccountInfo*1=edit:name <name>dev1</name>" + blanks},
         mismatch + "'" + response + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        Restart();
        for (const std::string& rule : c.rules) m_server->Rules().Add(ParseFakeRule(rule));
        const testsupport::ProgramResult result = ImportSixLines();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.rfind("Warning: 1 of 6 lines failed;", 0), 0u) << result.err;
        EXPECT_EQ(m_server->Cloud().CustomColumnValues(), LinesTwoToSix());
        const std::vector<std::string> operations = Operations();
        EXPECT_EQ(std::count(operations.begin(), operations.end(), "UpdateAccountCustomColumnValuesById"), 5);
        // This run's failed line (the log folder keeps the earlier runs').
        const std::string logs = Logs();
        const size_t failed = logs.rfind("Operation failed: ");
        ASSERT_NE(failed, std::string::npos);
        EXPECT_EQ(logs.substr(failed, logs.find('\n', failed) - failed),
                  "Operation failed: Validation constraint violation: " + c.logged);
    }
}

// A change whose reply the readers refuse part way: the account was added,
// the line says it may have been and is not sent again, and every later
// line adds its own account and reads its own reply.
TEST_F(RefusedReplyProgramTest, AChangeAfterAChangesRefusedReplyReadsItsOwnReply) {
    m_server->Cloud().AddProduct(FakeProduct{0, "workstation", 12});
    m_server->Rules().Add(
        ParseFakeRule("AddAccount*1=edit:accountId <accountId>abc</accountId>" + std::string(20000, ' ')));
    std::string text;
    for (int line = 1; line <= kLines; ++line) {
        text += "new" + std::to_string(line) + "|Secret-" + std::to_string(line) + "\n";
    }
    const std::string file = m_scratch / "accounts.txt";
    WriteTestFile(file, text);
    const testsupport::ProgramResult result = Run(LoggedIn({"cloud.accounts.import", "-import-file-name", file}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.rfind("Warning: 1 of 6 lines failed;", 0), 0u) << result.err;
    for (int line = 1; line <= kLines; ++line) {
        EXPECT_TRUE(m_server->Cloud().AccountByName("new" + std::to_string(line)).has_value()) << line;
    }
    const std::string logs = Logs();
    EXPECT_NE(logs.find("invalid value in element 'accountId'; the request may have been carried out, so it is not "
                        "sent again."),
              std::string::npos)
        << logs;
    EXPECT_NE(logs.find("5 accounts have been added successfully, 1 failed."), std::string::npos) << logs;
    const std::vector<std::string> operations = Operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "AddAccount"), kLines);
}

}  // namespace

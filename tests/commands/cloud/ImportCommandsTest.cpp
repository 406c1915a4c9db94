// The two import commands as the real program against the fake service,
// and the accounts import's rules in detail over a scripted session.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "commands/cloud/ImportAccountsCommand.h"
#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogLevel.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/commands/cloud/ScriptedCloudSession.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

// Failed lines leave the exit code 0 but are counted on standard error,
// naming the log folder, whose files hold the given failure line.
void ExpectFailedLinesReported(const testsupport::ProgramResult& result, const std::string& count,
                               const std::string& logged) {
    // The message must be exactly head, folder and tail joined: for the count "3 of 5 lines" the
    // head is `Warning: 3 of 5 lines failed; the log in "`, and whatever lies between it and the
    // closing quote is taken as the folder path.
    const std::string head = "Warning: " + count + " failed; the log in \"";
    const std::string tail = "\" lists them.\n";
    // rfind with position 0 can only match at the start, so this is a prefix test on standard
    // error.
    ASSERT_EQ(result.err.rfind(head, 0), 0u) << result.err;
    // Requires at least one character between head and tail, so the folder is never empty and the
    // size arithmetic in the substr calls below cannot wrap around.
    ASSERT_GT(result.err.size(), head.size() + tail.size()) << result.err;
    ASSERT_EQ(result.err.substr(result.err.size() - tail.size()), tail) << result.err;
    const std::string folder = result.err.substr(head.size(), result.err.size() - head.size() - tail.size());
    std::string logs;
    std::error_code error;
    // The error_code overloads never throw: a missing or unreadable folder just ends the loop with
    // nothing read, and the expectation below then fails and names the folder.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Every regular file at any depth is appended, so the failure line may sit in any log file
        // the program wrote under that folder.
        if (it->is_regular_file(error)) logs += testsupport::ReadTextFile(it->path().string());
    }
    EXPECT_NE(logs.find(logged), std::string::npos) << folder;
}

// Runs the real custom-columns import against the fake service, with partner 12 owning a "Company
// name" column and two accounts whose passwords appear again in the test files.
class CustomColumnsImportTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        FakeCloud& cloud = m_server->Cloud();
        // Another partner's column of the same name must not be used.
        cloud.AddCustomColumn(FakeCustomColumn{0, 99, "Company name"});
        // Partner 99's column of the same name is added first. A lookup by name alone, ignoring
        // the partner, would reach it before this one.
        m_company = cloud.AddCustomColumn(FakeCustomColumn{0, 12, "Company name"});
        m_accountA = cloud.AddAccount(Account("dev-a", "Apw-1"));
        m_accountB = cloud.AddAccount(Account("dev-b", "Bpw-2"));
        m_secrets = {"Apw-1", "Bpw-2", "wrong-Pw"};
    }

    // Builds an account under partner 12, the partner whose columns SetUp adds, so the import may
    // modify it.
    static FakeAccount Account(const std::string& name, const std::string& password) {
        FakeAccount account;
        account.name = name;
        account.password = password;
        account.partnerId = 12;
        return account;
    }

    // Writes the text to columns.txt in the scratch folder, replacing it on each call. Extra
    // arguments are appended after the file name, and the command runs after the fixture's log-in
    // arguments.
    testsupport::ProgramResult Import(const std::string& text, const std::vector<std::string>& extra = {},
                                      const testsupport::ProgramRunOptions& options = {}) {
        const std::string file = m_scratch / "columns.txt";
        WriteTestFile(file, text);
        std::vector<std::string> command = {"cloud.custom-columns.import", "-import-file-name", file};
        command.insert(command.end(), extra.begin(), extra.end());
        return Run(LoggedIn(command), options);
    }

    int m_company = 0;
    int m_accountA = 0;
    int m_accountB = 0;
};

TEST_F(CustomColumnsImportTest, LinesSetBothColumnsAndFailuresAreCounted) {
    // Adds the second column that the command needs. Values then go to Company name and Contract
    // name in that order.
    const int contract = m_server->Cloud().AddCustomColumn(FakeCustomColumn{0, 12, "Contract name"});
    const testsupport::ProgramResult result = Import(
        "dev-a;Apw-1;Acme Ltd;C-100;more\r\n"
        "dev-b;Bpw-2\n"
        "dev-a;wrong-Pw;X;Y\n"
        "no delimiter\n"
        "ghost;x;y;z");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    ExpectFailedLinesReported(result, "3 of 5 lines", "Operation failed: wrong account information format in line 4.");
    using Values = std::map<int, std::map<int, std::string>>;
    // dev-b's line gave no values, so both of its columns are expected to be set to the empty
    // string rather than left out.
    EXPECT_EQ(m_server->Cloud().CustomColumnValues(),
              (Values{{m_accountA, {{m_company, "Acme Ltd"}, {contract, "C-100;more"}}},
                      {m_accountB, {{m_company, ""}, {contract, ""}}}}));
    const std::string logs = Logs();
    for (const std::string text :
         {"Getting information about custom columns...", "Succeed!", "Modifying account dev-a.",
          "Modifying account dev-b.", "Operation failed: wrong account information format in line 4.",
          "Modifying account ghost.", "2 accounts have been modified successfully, 3 failed."}) {
        EXPECT_EQ(CountOf(logs, text), text == std::string("Modifying account dev-a.") ? 2u : 1u) << text;
    }
    EXPECT_EQ(CountOf(logs, "Operation succeeded."), 2u);
    // The service's reasons, as the command's failure lines.
    EXPECT_EQ(CountOf(logs, "Operation failed: "), 3u);
    EXPECT_NE(logs.find("Wrong account password."), std::string::npos);
    EXPECT_NE(logs.find("Account not found."), std::string::npos);

    // The first update as written by hand from the message schema.
    const std::string update = "<mansvc-17-5-0:UpdateAccountCustomColumnValuesById><request><accountId>" +
                               std::to_string(m_accountA) +
                               "</accountId><customColumnValues><columnValue><customColumnId>" +
                               std::to_string(m_company) +
                               "</customColumnId><value>Acme Ltd</value></columnValue><columnValue>"
                               "<customColumnId>" +
                               std::to_string(contract) +
                               "</customColumnId><value>C-100;more</value></columnValue></customColumnValues>"
                               "</request></mansvc-17-5-0:UpdateAccountCustomColumnValuesById>";
    // Exactly one request must hold this body, which shows that the values go in column order and
    // that ";more" is sent as part of the last value.
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const std::string& request) { return request.find(update) != std::string::npos; }),
              1);
}

TEST_F(CustomColumnsImportTest, ADelimiterOfTwoCharactersIsSkippedWhole) {
    const int contract = m_server->Cloud().AddCustomColumn(FakeCustomColumn{0, 12, "Contract name"});
    // With "||" as the delimiter, a single "|" or ";" is plain text: the fields are dev-a, Apw-1,
    // "X|Y" and "Z;1".
    const testsupport::ProgramResult result = Import("dev-a||Apw-1||X|Y||Z;1\n", {"-delimiter", "||"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no line failed
    using Values = std::map<int, std::map<int, std::string>>;
    EXPECT_EQ(m_server->Cloud().CustomColumnValues(),
              (Values{{m_accountA, {{m_company, "X|Y"}, {contract, "Z;1"}}}}));
}

TEST_F(CustomColumnsImportTest, AMissingColumnFailsBeforeTheFirstLine) {
    // Here the partner has no "Contract name" column, because only this test's siblings add one.
    // The run must stop with exit code 1 before any account is modified.
    const testsupport::ProgramResult result = Import("dev-a;Apw-1;Acme;C-1\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("The partner has no custom column \"Contract name\"."), std::string::npos)
        << result.err;
    EXPECT_TRUE(m_server->Cloud().CustomColumnValues().empty());
    EXPECT_EQ(Logs().find("Modifying account"), std::string::npos);
}

TEST_F(CustomColumnsImportTest, AnUnreadableFileFailsBeforeTheCommandLogsIn) {
    // Both import commands must report a missing file and a folder in the same way.
    for (const std::string command : {"cloud.custom-columns.import", "cloud.accounts.import"}) {
        SCOPED_TRACE(command);
        const std::string missing = m_scratch / "absent.txt";
        const testsupport::ProgramResult result = Run(LoggedIn({command, "-import-file-name", missing}));
        EXPECT_EQ(result.exitCode, 1);
        // The message ends with the system's reason for the failed open, here for a file that does
        // not exist.
        EXPECT_EQ(result.err, "Error: Command `" + command + "' failed: Failed to read file: " + missing +
                                  " (No such file or directory)\n");
        // A folder is no import file either.
        const testsupport::ProgramResult folder =
            Run(LoggedIn({command, "-import-file-name", m_scratch.Path()}));
        EXPECT_EQ(folder.exitCode, 1);
        EXPECT_NE(folder.err.find("Failed to read file: " + m_scratch.Path()), std::string::npos) << folder.err;
    }
    // Nor a pipe nobody writes to: refused at once. A NUL byte would cut the
    // name it stands in. (Both commands read their files alike.)
    const std::string command = "cloud.accounts.import";
    const std::string pipe = m_scratch / "pipe.txt";
    // The FIFO has no writer, so opening it for reading could block. The command must instead
    // refuse it because it is not a regular file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The run options passed here include a 60.
    const testsupport::ProgramResult refused = Run(LoggedIn({command, "-import-file-name", pipe}), {"", 60});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Failed to read file: " + pipe + " (it is not a regular file)"), std::string::npos)
        << refused.err;
    const std::string withNul = m_scratch / "nul.txt";
    // The explicit length of 17 keeps the embedded NUL. Without it the string would end after
    // "dev". The NUL sits in the second line, which the error message names.
    WriteTestFile(withNul, std::string("dev-a|x\ndev\0-b|y\n", 17));
    const testsupport::ProgramResult nul = Run(LoggedIn({command, "-import-file-name", withNul}));
    EXPECT_EQ(nul.exitCode, 1);
    EXPECT_NE(nul.err.find("Failed to read file: " + withNul + " (line 2 holds a NUL byte)"), std::string::npos)
        << nul.err;
    // Only the log-ins of "cloud" itself.
    EXPECT_EQ(Operations(), (std::vector<std::string>(6, "Authenticate")));
}

// The figure for the notes, run by hand (--gtest_also_run_disabled_tests):
// two calls a line, against the fake on loopback.
TEST_F(CustomColumnsImportTest, DISABLED_TenThousandLinesRate) {
    // Each of the 10000 lines names its own account and fills both columns, so every line is a
    // full success.
    m_server->Cloud().AddCustomColumn(FakeCustomColumn{0, 12, "Contract name"});
    std::string text;
    for (int index = 0; index < 10000; ++index) {
        const std::string name = "bulk-" + std::to_string(index);
        m_server->Cloud().AddAccount(Account(name, "Apw-1"));
        text += name + ";Apw-1;Company " + std::to_string(index) + ";C-" + std::to_string(index) + "\n";
    }
    // The time measured covers the whole program run, including start and log-in, so the rate is a
    // lower bound. For example, 100 s gives 20000 / 100 = 200 calls/s.
    const auto start = std::chrono::steady_clock::now();
    testsupport::ProgramRunOptions options;
    // Replaces the default limit so the long run is not cut short.
    options.timeLimitSeconds = 1800;
    const testsupport::ProgramResult result = Import(text, {}, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(CountOf(Logs(), "10000 accounts have been modified successfully, 0 failed."), 1u);
    std::cout << "10000 lines in " << seconds << " s: " << 20000 / seconds << " calls/s\n";
}

// Runs the real accounts import against the fake service. Partner 12 owns two products, and
// partner 20, "Reseller2", lists 12 as its second field.
class AccountsImportProgramTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        FakeCloud& cloud = m_server->Cloud();
        m_workstation = cloud.AddProduct(FakeProduct{0, "workstation", 12});
        m_server2 = cloud.AddProduct(FakeProduct{0, "server", 12});
        cloud.AddPartner(FakePartner{20, 12, "Reseller2", 5, 7});
        m_secrets = {"Secret-1", "Secret-2", "Secret-3"};
    }

    int m_workstation = 0;
    int m_server2 = 0;
};

TEST_F(AccountsImportProgramTest, AccountsAreAddedUnderTheirProductsAndPartners) {
    const std::string file = m_scratch / "accounts.txt";
    // dev1 takes the default product and partner. dev2 names "Server" and "x-Reseller2", which
    // resolve to server and Reseller2. dev3's product "Nope" does not exist.
    WriteTestFile(file, "dev1|Secret-1\ndev2|Secret-2|Server|x-Reseller2\ndev3|Secret-3|Nope|\n");
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.accounts.import", "-import-file-name", file}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    ExpectFailedLinesReported(result, "1 of 3 lines", "Operation failed: product Nope specified for account in line 3");
    const FakeCloud& cloud = m_server->Cloud();
    const std::optional<FakeAccount> first = cloud.AccountByName("dev1");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->partnerId, 12);
    EXPECT_EQ(first->productId, m_workstation);
    // dev1 gets location 1 under partner 12, while dev2 below takes location 7 from partner 20's
    // entry.
    EXPECT_EQ(first->locationId, 1);
    const std::optional<FakeAccount> second = cloud.AccountByName("dev2");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->partnerId, 20);
    EXPECT_EQ(second->productId, m_server2);
    EXPECT_EQ(second->locationId, 7);
    EXPECT_FALSE(cloud.AccountByName("dev3").has_value());
    const std::string logs = Logs();
    EXPECT_EQ(CountOf(logs, "Adding account dev1."), 1u);
    EXPECT_EQ(CountOf(logs, "2 accounts have been added successfully, 1 failed."), 1u);
}

// Drives cloud::ImportAccounts directly over a scripted session, with no network. The session
// holds four products and five partners, and the name "Reseller" appears twice, at ids 20 and 24.
class AccountsImportTest : public ::testing::Test {
protected:
    AccountsImportTest() {
        for (const auto& [id, name] :
             {std::pair{1, "workstation"}, std::pair{2, "server"}, std::pair{4, "Standard"}, std::pair{5, "Sx"}}) {
            ProductInfo product;
            product.Id = id;
            product.Name = name;
            m_session.products.push_back(product);
        }
        for (const auto& [id, name] : {std::pair{20, "Reseller"}, std::pair{21, "c"}, std::pair{22, "Tisselby"},
                                       std::pair{23, "root"}, std::pair{24, "Reseller"}}) {
            PartnerInfo partner;
            partner.Id = id;
            // The location is derived from the id, so partner 21 gets location 121. This lets each
            // expected "added" line show which partner was picked.
            partner.LocationId = id + 100;
            partner.Name = OptionalNonEmptyString(name);
            m_session.partners.push_back(partner);
        }
    }

    // Although the capture records from Debug upward, every line the import logs must be at the
    // plain Log level. Any debug or warning line fails here.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& [level, text] : m_log.Records()) {
            EXPECT_EQ(level, LogLevel::Log) << text;
            texts.push_back(text);
        }
        return texts;
    }

    // The stall setting is read, and its limits logged, once a process:
    // before the capture, so that the capture holds the import's lines alone.
    const int64_t m_stallSeconds = ManagementStallSeconds();
    // Class members are built in declaration order. Because m_stallSeconds is declared above, it
    // is read before this capture starts.
    logtest::DefaultLoggerCapture m_log{LogLevel::Debug};
    ScriptedCloudSession m_session;
};

TEST_F(AccountsImportTest, LinesAreNormalisedLookedUpAndCounted) {
    // The scripted session refuses the account named "dup" when it is added, which gives the
    // service-side failure "Unique Key Error".
    m_session.refusedAccount = "dup";
    const std::vector<std::string> lines = {
        "dev1|Secret-1",
        "dev2|Secret-2|Workstation|12-Reseller",
        "dev3|Secret-3|Server|a-b-c",
        "dev4|Secret-4|Standard|root",
        "dev5|Secret-5|Sx|",
        "dev6|Secret-6||x-",
        "",
        "no separator",
        "|Secret-9",
        "dev10|",
        "dev11|Secret-11|workstation|9-Quenmoor",
        "dup|Secret-12",
    };
    cloud::ImportAccounts(m_session, lines);

    // The duplicated name "Reseller" resolves to id 20, the first one listed. "a-b-c" keeps only
    // "c" (id 21), and "9-Quenmoor" becomes Tisselby (id 22). Lines without a partner go to
    // partner 12 at location 3.
    EXPECT_EQ(m_session.added, (std::vector<std::string>{
                                   "dev1 Secret-1 partner 12 location 3 product 1",
                                   "dev2 Secret-2 partner 20 location 120 product 1",
                                   "dev3 Secret-3 partner 21 location 121 product 2",
                                   "dev4 Secret-4 partner 12 location 3 product 4",
                                   "dev11 Secret-11 partner 22 location 122 product 1",
                               }));
    // Partner fields 0 (name) and 8 (location).
    EXPECT_EQ(m_session.calls[0], "EnumerateProducts 12 1");
    // 257 is 2^0 + 2^8 = 1 + 256, one bit for each of the two fields named above.
    EXPECT_EQ(m_session.calls[1], "EnumeratePartners 12 1 257");
    // Partner 12's own details are fetched again each time they are needed rather than kept; this
    // input needs them three times.
    EXPECT_EQ(std::count(m_session.calls.begin(), m_session.calls.end(), "GetPartnerInfoById 12"), 3);

    const std::vector<std::string> texts = LogTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Getting information about products and accounts...");
    EXPECT_EQ(texts[1], "Succeed!");
    EXPECT_EQ(texts.back(), "5 accounts have been added successfully, 7 failed.");
    auto logged = [&](const std::string& text) {
        return std::count(texts.begin(), texts.end(), text);
    };
    EXPECT_EQ(logged("Adding account dev1."), 1);
    EXPECT_EQ(logged("Operation succeeded."), 5);
    // The field "Sx" is reported in lower case as "sx". Product id 5 is named "Sx", so the lookup
    // is case-sensitive and fails.
    EXPECT_EQ(logged("Operation failed: product sx specified for account in line 5 doesn't exist. Moving to "
                     "next account."),
              1);
    // The double space is the empty partner name that "x-" becomes once the part up to its last
    // dash is dropped.
    EXPECT_EQ(logged("Operation failed: partner  specified for account in line 6 doesn't exist. Moving to next "
                     "account."),
              1);
    EXPECT_EQ(logged("Operation failed: wrong account information format in line 7."), 1);
    EXPECT_EQ(logged("Operation failed: wrong account information format in line 8."), 1);
    EXPECT_EQ(logged("Operation failed: Unique Key Error"), 1);
    // Empty name and empty password fail through the empty-value rule.
    const auto failures = std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.rfind("Operation failed: ", 0) == 0;
    });
    EXPECT_EQ(failures, 7);
    // No password from the input may appear in any logged line.
    for (const std::string& text : texts) EXPECT_EQ(text.find("Secret-"), std::string::npos) << text;
}

TEST_F(AccountsImportTest, AnEmptyFileAddsNothing) {
    // Even with no lines, the summary is still logged, with both counts at zero.
    cloud::ImportAccounts(m_session, {});
    EXPECT_EQ(LogTexts().back(), "0 accounts have been added successfully, 0 failed.");
}

TEST(AccountsImportNamesTest, ProductAndPartnerFieldsAreNormalised) {
    // Each pair is a field and the product name it should become. An empty field means
    // workstation. "Workstation" and "Server" fold to lower case, while "Storage", "St" and "Xeon"
    // are kept as they are.
    const std::pair<std::string, std::string> products[] = {
        {"", "workstation"}, {"Workstation", "workstation"}, {"Server", "server"}, {"Storage", "Storage"},
        {"St", "St"},        {"S", "s"},                     {"Xeon", "Xeon"},    {"server", "server"},
    };
    for (const auto& [field, name] : products) EXPECT_EQ(cloud::NormalizeProductName(field), name) << field;
    // Each pair is a field and the partner name it should become. An empty field means root, and
    // everything up to the last dash is dropped. Quenmoor becomes Tisselby only in exactly that
    // spelling, as "QUENMOOR" shows.
    const std::pair<std::string, std::string> partners[] = {
        {"", "root"},   {"root", "root"},           {"12-Reseller", "Reseller"}, {"a-b-c", "c"},
        {"x-", ""},     {"Quenmoor", "Tisselby"},   {"7-quenmoor", "Tisselby"},  {"QUENMOOR", "QUENMOOR"},
        {"Tisselby", "Tisselby"},
    };
    for (const auto& [field, name] : partners) EXPECT_EQ(cloud::NormalizePartnerName(field), name) << field;
}

}  // namespace

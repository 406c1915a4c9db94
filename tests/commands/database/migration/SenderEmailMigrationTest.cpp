/*
 * Tests the migration of sender e-mail traits, using one in-memory fake as both source and target
 * and a config file written by the fixture to supply the RecordsToSkip list. The captured console
 * output is then matched against the start, finish and error lines. The cases cover parsing of the
 * skip list, the processed count, an add that fails and aborts the step, a malformed list refused
 * before any record, and a full run of the command from a code-base table into the management
 * SQLite database.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/migration/SenderEmailMigrator.h"
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationRunFixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

NotificationAmazonSesEmailTraits SenderTraits(int32_t id) {
    NotificationAmazonSesEmailTraits traits;
    traits.Id = id;
    traits.EmailAddress = "sender" + std::to_string(id) + "@example.org";
    traits.Endpoint = "email.eu-west-1";
    traits.State = 1;
    traits.ModificationTime = UnixTime::FromSeconds(1000 + id);
    return traits;
}

// Hands out a copy of each row in vector order and returns false once all have been handed out.
class SenderTraitsIterator : public IForwardIterator<NotificationAmazonSesEmailTraits> {
public:
    explicit SenderTraitsIterator(std::vector<NotificationAmazonSesEmailTraits> rows) : m_rows(std::move(rows)) {}
    bool Next(NotificationAmazonSesEmailTraits& item) override {
        if (m_next >= m_rows.size()) return false;
        item = m_rows[m_next++];
        return true;
    }

private:
    std::vector<NotificationAmazonSesEmailTraits> m_rows;
    size_t m_next = 0;
};

// Source and target at once: the source lists `rows`, the target keeps
// the ids it was given and refuses those in `refused`.
class FakeSenderEmails : public INotificationAmazonSesEmailPersistency {
public:
    std::vector<NotificationAmazonSesEmailTraits> rows;
    std::set<int32_t> refused;
    std::vector<int32_t> added;

    int32_t AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) override {
        // A refused id throws before it is recorded, so added holds only the ids accepted up to
        // the failure.
        if (refused.count(traits.Id.Value()) != 0) throw std::runtime_error("address refused");
        added.push_back(traits.Id.Value());
        // The return value is the 1-based count of adds, not the id that was stored.
        return static_cast<int32_t>(added.size());
    }
    void UpdateEmailTraits(const NotificationAmazonSesEmailTraits&) override {}
    void DeleteEmailTraits(int32_t) override {}
    NotificationAmazonSesEmailTraits GetEmailTraitsByEmail(const std::string&) override { return {}; }
    NotificationAmazonSesEmailTraits GetEmailTraitsById(int32_t) override { return {}; }
    // The endpoint is ignored, so every row is listed whichever endpoint is asked for.
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraitsByEndpoint(
        const std::string&) override {
        return EnumerateEmailTraits();
    }
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraits() override {
        // The iterator is given its own copy of rows, so rows changed after enumeration starts do
        // not show up in it.
        return std::make_unique<SenderTraitsIterator>(rows);
    }
};

class SenderEmailMigrationTest : public migrationtest::MigrationRunTest {};

TEST_F(SenderEmailMigrationTest, SkipListAndCount) {
    struct Case {
        const char* skip;
        std::vector<int32_t> added;
    };
    const Case cases[] = {
        {nullptr, {1, 2, 3}},
        {"", {1, 2, 3}},
        {"2", {1, 3}},
        {"1,,2,3", {}},
        {"99", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // A null skip writes an empty config with no section at all, while "" writes the key with
        // an empty value; both must add all three rows.
        WriteConfig(c.skip == nullptr ? "" : std::string("[NotificationAmazonSesEmailSqlMigration]\nRecordsToSkip=") +
                                                 c.skip + "\n");
        FakeSenderEmails source;
        source.rows = {SenderTraits(1), SenderTraits(2), SenderTraits(3)};
        FakeSenderEmails target;
        testing::internal::CaptureStdout();
        MigrateNotificationAmazonSesEmails(source, target);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(target.added, c.added) << (c.skip ? c.skip : "none");
        // The processed count equals the number of ids added, so skipped ids are not counted: a
        // skip of "2" expects "Records processed 2". The elapsed time must carry four decimals.
        EXPECT_THAT(console, MatchesRegex("\\[NotificationAmazonSesEmail\\] \\([0-9.]+s\\) Migration started\n"
                                          "\\[NotificationAmazonSesEmail\\] \\([0-9.]+s\\) migration is finished! "
                                          "Records processed " +
                                          std::to_string(c.added.size()) + ", time elapsed [0-9]+\\.[0-9]{4}s\n"));
    }
}

TEST_F(SenderEmailMigrationTest, AFailedAddStopsTheStepNamingTheRecord) {
    WriteConfig("[NotificationAmazonSesEmailSqlMigration]\nRecordsToSkip=1\n");
    FakeSenderEmails source;
    source.rows = {SenderTraits(1), SenderTraits(2), SenderTraits(3), SenderTraits(4)};
    FakeSenderEmails target;
    // With 1 skipped, id 2 is added and id 3 throws, so the error line must name record 3 with the
    // exception's text, and no finished line may follow.
    target.refused = {3};
    testing::internal::CaptureStdout();
    EXPECT_THROW(MigrateNotificationAmazonSesEmails(source, target), std::runtime_error);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_THAT(console, HasSubstr("s) Error on 1 record. Previous recordId: 3 Message: address refused\n"));
    EXPECT_EQ(console.find("migration is finished"), std::string::npos);
}

TEST_F(SenderEmailMigrationTest, MalformedSkipListStopsBeforeAnyRecord) {
    // The source has no rows, so the refusal of the trailing comma can only come from reading the
    // config.
    WriteConfig("[NotificationAmazonSesEmailSqlMigration]\nRecordsToSkip=5,7,\n");
    FakeSenderEmails source;
    FakeSenderEmails target;
    try {
        MigrateNotificationAmazonSesEmails(source, target);
        FAIL() << "a malformed list must be refused";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "Invalid 'RecordsToSkip' config option value. Must be in format '%RecordId_1%,%RecordId_N%'");
    }
}

TEST_F(SenderEmailMigrationTest, TheCommandCopiesTheCodeBaseTable) {
    WriteConfig("[NotificationAmazonSesEmailSqlMigration]\nRecordsToSkip=2\n");
    {
        // The inner scope ends the writers' lifetime before the command reads the same folder.
        CodeBaseTableFactory tables(SourceFolder());
        NotificationAmazonSesEmailPersistencyCodeBase emails(tables);
        emails.Open(nullptr);
        for (int32_t id = 1; id <= 3; ++id) emails.AddEmailTraits(SenderTraits(id));
    }
    const std::string console = Migrate(Arguments("notification_amazon_ses_email"));
    EXPECT_THAT(console, HasSubstr("migration is finished! Records processed 2, "));
    // With id 2 skipped, only ids 1 and 3 arrive, carrying their modification times of 1001 and
    // 1003 seconds.
    EXPECT_EQ(Sqlite("management", "SELECT EmailAddress, Endpoint, ModificationTime FROM AmazonSesVerification "
                                   "ORDER BY EmailAddress"),
              "sender1@example.org|email.eu-west-1|1001\nsender3@example.org|email.eu-west-1|1003\n");
}

}  // namespace

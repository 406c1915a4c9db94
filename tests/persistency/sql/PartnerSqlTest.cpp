/*
 * Exercises PartnerPersistencySql on each SQL backend. A partner is one Partner row plus a chain
 * of PartnerVersion rows, each valid from ActiveSince until ActiveUntil, and reads pick the
 * version open at a given time. Tests add partners through the Add helper at a chosen second, then
 * modify, remove, undelete and enumerate them, checking both the returned objects and the raw
 * table contents through QueryInt. SetUp inserts one location, so LocationId 1 satisfies its
 * foreign key, before it creates m_partners on the fixture's connection. One MySQL-only test forks
 * a process and kills it in the middle of an add to show that an add is all or nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/sql/PartnerPersistencyAdapter.h"
#include "persistency/sql/PartnerPersistencySql.h"
#include "tests/model/LogCapture.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PartnerSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // A skipped backend leaves no connection, and nothing below may then run.
        if (!m_connection) return;
        // Location 1 is the only valid location; Partner uses it, and
        // FailedAppendReopensTheClosedVersion uses 99 to break the foreign key.
        db::PrepareSqlText(*m_connection, "INSERT INTO LocationInfo(Name) VALUES ('Default')")->Execute();
        m_partners = std::make_unique<PartnerPersistencySql>(*m_connection);
    }

    // Fills every mandatory member with fixed values so that only name, token and parent vary;
    // CreationTime is fixed at 1000 s, while the first version's start comes from Add's time
    // argument.
    static PartnerInfo Partner(const std::string& name, const std::string& token, OptionalValue<int32_t> parent = {}) {
        PartnerInfo partner;
        partner.Name = OptionalNonEmptyString(name);
        partner.ParentId = parent;
        partner.Level = PartnerLevel::Reseller;
        partner.ServiceType = PartnerServiceType::AllInclusive;
        partner.State = PartnerState::InProduction;
        partner.LocationId = 1;
        partner.RegistrationOrigin = PartnerRegistrationOrigin::Domestic;
        partner.Uid = token;
        partner.CreationTime = UnixTime::FromSeconds(1000);
        return partner;
    }

    // The time becomes the first version's ActiveSince, as the ActiveSince = 5000 query in the
    // next test shows.
    int32_t Add(const PartnerInfo& partner, int64_t time) {
        return m_partners->AddPartner(partner, UnixTime::FromSeconds(time));
    }

    // Collects names in iteration order; Value() assumes every partner read has a name.
    std::vector<std::string> Names(std::unique_ptr<IForwardIterator<PartnerInfo>> partners) {
        std::vector<std::string> names;
        PartnerInfo partner;
        while (partners->Next(partner)) names.push_back(partner.Name.Value().Get());
        return names;
    }

    // Built in SetUp after the location row exists; the forked child and the adapter test build
    // their own objects.
    std::unique_ptr<PartnerPersistencySql> m_partners;
};

TEST_P(PartnerSqlTest, AddedPartnerReadsBackWithEveryStoredMember) {
    PartnerInfo partner = Partner("Acme", "tok-1");
    // Flags 0x5 and ChildServiceTypes 0x3 use only defined bits, so they read back unchanged,
    // unlike the 0xFF values in the migration test.
    partner.Flags = PartnerFlagSet::FromRaw(0x5);
    partner.ChildServiceTypes = PartnerServiceTypeSet::FromRaw(0x3);
    partner.Company.PostAddress.City = std::string("Oslo");
    partner.ExternalPartnerProperties.AdvCode = std::string("adv");
    partner.MailFrom = std::string("mail@acme.example");
    partner.AdvancedPartnerProperties = AdvancedPartnerPropertiesInfo{};
    const int32_t id = Add(partner, 5000);

    PartnerInfo expected = partner;
    expected.Id = id;
    // The lookups by id, by name and by uid must all return the same full record.
    EXPECT_EQ(m_partners->GetPartnerInfoById(id), expected);
    EXPECT_EQ(m_partners->GetPartnerInfo("Acme"), expected);
    EXPECT_EQ(m_partners->GetPartnerInfoByUid("tok-1"), expected);
    // The first version starts at the add time, ends at the largest int32 value (the mark of a
    // still-open version), and has RemovalTime 0.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion WHERE ActiveSince = 5000 AND ActiveUntil = 2147483647 "
                       "AND RemovalTime = 0"),
              1);
    // Company is stored as JSON text; the query accepts it with or without a trailing newline.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion WHERE Company = '{\"City\":\"Oslo\"}\n' "
                       "OR Company = '{\"City\":\"Oslo\"}'"),
              1);
}

// The migration writes whole collections (200 identities, 50 versions) and
// single rows; flag bits the sets do not define are dropped on reading.
TEST_P(PartnerSqlTest, MigrationWritersStoreFullCollectionsAndFlagsReadMasked) {
    std::vector<int32_t> ids;
    for (int32_t id = 1; id <= 200; ++id) ids.push_back(id);
    // This makes 201 Partner rows: 200 written in one call and one written singly.
    m_partners->InsertPartnerIdRows(ids);
    m_partners->InsertPartnerIdRow(201);
    std::vector<PartnerRow> rows(50);
    for (int32_t i = 0; i < 50; ++i) {
        PartnerRow& row = rows[i];
        row.Id = 1000 + i;
        row.PartnerId = i + 1;
        row.Name = "M" + std::to_string(i);
        row.Level = PartnerLevel::Reseller;
        row.ServiceTypes = PartnerServiceType::AllInclusive;
        row.State = PartnerState::InProduction;
        row.LocationId = 1;
        row.Origin = PartnerRegistrationOrigin::Domestic;
        row.Token = "m" + std::to_string(i);
        row.ActiveSince = 10;
        row.ActiveUntil = 2147483647;
        // Every bit is set, including bits the flag sets do not define.
        row.ChildServiceTypes = 0xFF;
        row.Flags = 0xFFu;
    }
    m_partners->InsertPartnerVersionRows(rows);
    PartnerRow single = rows[0];
    single.Id = 2000;
    single.PartnerId = 201;
    single.Token = "single";
    single.Name = "Single";
    m_partners->InsertPartnerVersionRow(single);

    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Partner"), 201);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion"), 51);
    // The raw column keeps 0xFF; the masking happens only when the value is read.
    EXPECT_EQ(QueryInt("SELECT Flags FROM PartnerVersion WHERE Id = 2000"), 0xFF);
    const PartnerInfo read = m_partners->GetPartnerInfoById(201);
    // 0xFF read through the sets becomes 0x1F for Flags and 0xF for ChildServiceTypes, so only the
    // low five and four bits survive.
    EXPECT_EQ(read.Flags.Value().ToRaw(), 0x1Fu);
    EXPECT_EQ(read.ChildServiceTypes.Value().ToRaw(), 0xFu);
    EXPECT_TRUE(read.AdvancedPartnerProperties.IsPresent());
    // Writing again the first 49 rows, whose ids are already stored, raises
    // DatabaseLogicalException.
    EXPECT_THROW(m_partners->InsertPartnerVersionRows(std::span(rows).first(49)), DatabaseLogicalException);
}

// Each lookup must throw EntityNotFoundException with exactly the given text; a lookup that
// returns normally is recorded as a failure without stopping the loop.
TEST_P(PartnerSqlTest, LookupsThatFindNothingNameWhatWasAskedFor) {
    const int32_t id = Add(Partner("Acme", "tok-1"), 5000);
    struct Case {
        std::function<void()> lookup;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[&] { m_partners->GetPartnerInfoById(id + 1); }, "Partner #" + std::to_string(id + 1) + " not found in the database"},
        {[&] { m_partners->GetPartnerInfo("None"); }, "Partner 'None' not found in the database"},
        {[&] { m_partners->GetPartnerInfoByUid("x"); }, "Partner with uid 'x' not found in the database"},
        {[&] { m_partners->GetPartnerInfoAtTime(id, UnixTime::FromSeconds(4999), false); },
         "Unable to find partner #" + std::to_string(id) + " at time 1970-01-01 01:23:19"},
        {[&] {
             OptionalValue<UnixTime> since;
             m_partners->GetLatestPartnerVersion(id + 1, since);
         },
         "History for partner #" + std::to_string(id + 1) + " not found in database"},
        {[&] { m_partners->GetPartnerProperty("p"); }, "Partner property 'p' not found."},
        {[&] { m_partners->GetPartnerPropertyById(7); }, "Partner property #7' not found."},
        {[&] { m_partners->UndeletePartner(id); }, "Partner with id=" + std::to_string(id) + " can't be undeleted"},
    };
    for (const Case& c : cases) {
        try {
            c.lookup();
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const db::EntityNotFoundException& failure) {
            EXPECT_EQ(std::string(failure.what()), c.text);
        }
    }
}

TEST_P(PartnerSqlTest, ModifyAppendsAVersionThatMeetsThePreviousOne) {
    const int32_t id = Add(Partner("Acme", "tok-1"), 5000);
    // Only the members set here change; unset ones carry over from the previous version, as the
    // Token check at the end shows.
    PartnerInfo changes;
    changes.Id = id;
    changes.Name = OptionalNonEmptyString("Acme Two");
    changes.Privilege = PartnerPrivilege::Charity;
    AdvancedPartnerPropertiesInfo advanced;
    // RegionId 0 is stored as NULL, so both versions count as having a NULL RegionId.
    advanced.RegionId = 0;
    changes.AdvancedPartnerProperties = advanced;
    m_partners->ModifyPartner(changes, UnixTime::FromSeconds(6000));

    EXPECT_EQ(m_partners->GetPartnerInfoById(id).Name.Value().Get(), "Acme Two");
    // The new version starts at 6000 inclusive, while 5999 still sees the old name.
    EXPECT_EQ(m_partners->GetPartnerInfoAtTime(id, UnixTime::FromSeconds(6000), false).Name.Value().Get(), "Acme Two");
    EXPECT_EQ(m_partners->GetPartnerInfoAtTime(id, UnixTime::FromSeconds(5999), false).Name.Value().Get(), "Acme");
    // The old version's ActiveUntil equals the new ActiveSince, so the history has no gap and no
    // overlap.
    EXPECT_EQ(QueryInt("SELECT ActiveUntil FROM PartnerVersion WHERE Name = 'Acme'"), 6000);
    EXPECT_EQ(QueryInt("SELECT ActiveSince FROM PartnerVersion WHERE Name = 'Acme Two'"), 6000);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion WHERE RegionId IS NULL"), 2);
    EXPECT_EQ(QueryInt("SELECT Token = 'tok-1' FROM PartnerVersion WHERE Name = 'Acme Two'"), 1);
}

TEST_P(PartnerSqlTest, TokenOfAnotherCurrentPartnerIsRefused) {
    const int32_t first = Add(Partner("Acme", "tok-1"), 5000);
    try {
        Add(Partner("Other", "tok-1"), 5000);
        FAIL() << "no exception";
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(), "Partner's token should be unique.");
    }
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Partner"), 1);
    const int32_t second = Add(Partner("Other", "tok-2"), 5000);
    PartnerInfo steal;
    steal.Id = second;
    steal.Uid = std::string("tok-1");
    // ModifyPartner applies the same token check when a change would take a token that a current
    // partner holds.
    EXPECT_THROW(m_partners->ModifyPartner(steal, UnixTime::FromSeconds(6000)), SpecificException<105>);
    // The removed partner's token is free again.
    m_partners->RemovePartner(first, UnixTime::FromSeconds(7000));
    // Once the first partner is removed at 7000, the modify at 8000 may take its token.
    m_partners->ModifyPartner(steal, UnixTime::FromSeconds(8000));
    EXPECT_EQ(m_partners->GetPartnerInfoByUid("tok-1").Id, OptionalValue<int32_t>(second));
}

// A version that cannot be appended leaves the partner as it was: the
// closed version is reopened.
TEST_P(PartnerSqlTest, FailedAppendReopensTheClosedVersion) {
    const int32_t id = Add(Partner("Acme", "tok-1"), 5000);
    PartnerInfo changes;
    changes.Id = id;
    changes.LocationId = 99;  // no such location: the foreign key refuses the new version
    // The modify closes the current version before inserting the new one, and the failed insert
    // undoes the close: one version is left, with its open end restored.
    EXPECT_THROW(m_partners->ModifyPartner(changes, UnixTime::FromSeconds(6000)), db::ConstraintException);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion"), 1);
    EXPECT_EQ(QueryInt("SELECT ActiveUntil FROM PartnerVersion"), 2147483647);
    EXPECT_EQ(m_partners->GetPartnerInfoById(id).LocationId, OptionalValue<int32_t>(1));

    PartnerInfo orphan = Partner("Orphan", "tok-9");
    orphan.LocationId = 99;
    // A failed add also leaves no Partner row, so the count stays at one.
    EXPECT_THROW(Add(orphan, 5000), db::ConstraintException);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Partner"), 1);
}

// The adding process dies with its version insert sent: the partner row
// must go with it. A lock on the version table holds the insert, then the
// process and its session are killed.
TEST_P(PartnerSqlTest, AnAddCutShortBeforeItsVersionLeavesNoPartner) {
    if (!IsMySql()) GTEST_SKIP() << "SQLite locks the whole file: no insert can be held half way";
    // A second connection takes a FOR UPDATE lock on PartnerVersion inside an open transaction, so
    // the child's version insert blocks in its own session.
    auto holder = m_database->Connect();
    holder->Begin();
    db::PrepareSqlText(*holder, "SELECT COUNT(*) FROM PartnerVersion FOR UPDATE")->Execute();
    // The child runs the add on its own connection and exits with 2 on any exception; _exit avoids
    // running the copied gtest state's exit handlers.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        try {
            auto connection = m_database->Connect();
            PartnerPersistencySql partners(*connection);
            partners.AddPartner(Partner("Cut", "tok-c"), UnixTime::FromSeconds(5000));
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    // Polls the server's process list for the blocked INSERT for up to 60 seconds; the loop treats
    // a negative result as the session not being there yet.
    const std::string waiting =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT%PartnerVersion%'";
    int64_t session = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((session = QueryInt(waiting)) < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Killing the child ends only the client process, and its server session may remain, so that
    // session is then killed by its id.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // This is checked after the child is reaped, so a failed assertion does not leave the child
    // running.
    ASSERT_GE(session, 0) << "the version insert was never held";
    try {
        RunSqlText("KILL " + std::to_string(session));
    } catch (const std::exception& error) {
        // The server may end the killed client's session on its own first.
        EXPECT_NE(std::string(error.what()).find("1094"), std::string::npos) << error.what();
    }
    const std::string alive = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + std::to_string(session);
    // Waits, within the same deadline, until the session leaves the process list, and only then
    // releases the lock.
    while (QueryInt(alive) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Releasing the lock lets the checks run: no Partner and no PartnerVersion row remain, so the
    // Partner row went away with the unfinished version.
    holder->Rollback();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Partner"), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion"), 0);
    // The next add works as ever.
    EXPECT_NO_THROW(Add(Partner("Next", "tok-n"), 6000));
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Partner"), 1);
}

TEST_P(PartnerSqlTest, RemoveAndUndeleteFollowTheParent) {
    const int32_t parent = Add(Partner("Parent", "tok-p"), 5000);
    const int32_t child = Add(Partner("Child", "tok-c", parent), 5000);
    m_partners->RemovePartner(child, UnixTime::FromSeconds(6000));
    m_partners->RemovePartner(parent, UnixTime::FromSeconds(6100));
    // A plain lookup of a removed partner fails, but GetPartnerInfoAtTime finds it when its last
    // argument is true.
    EXPECT_THROW(m_partners->GetPartnerInfoById(child), db::EntityNotFoundException);
    EXPECT_NO_THROW(m_partners->GetPartnerInfoAtTime(child, UnixTime::FromSeconds(6500), true));
    EXPECT_THROW(m_partners->GetPartnerInfoAtTime(child, UnixTime::FromSeconds(6500), false),
                 db::EntityNotFoundException);
    OptionalValue<UnixTime> since;
    // For the removed child, since comes back as the removal time 6000, not the add time 5000.
    m_partners->GetLatestPartnerVersion(child, since);
    EXPECT_EQ(since, OptionalValue<UnixTime>(UnixTime::FromSeconds(6000)));

    // A child cannot be undeleted while its parent is removed; undeleting the parent first and
    // then the child succeeds.
    try {
        m_partners->UndeletePartner(child);
        FAIL() << "no exception";
    } catch (const SpecificException<105>& failure) {
        EXPECT_EQ(std::string(failure.what()), "Partner parent with id=" + std::to_string(parent) + " is removed");
    }
    m_partners->UndeletePartner(parent);
    m_partners->UndeletePartner(child);
    EXPECT_EQ(m_partners->GetPartnerInfoById(child).Name.Value().Get(), "Child");
}

TEST_P(PartnerSqlTest, EnumerationsOfChildrenRootsTimesAndVersions) {
    const int32_t root = Add(Partner("Root", "t-r"), 5000);
    Add(Partner("A", "t-a", root), 5000);
    const int32_t b = Add(Partner("B", "t-b", root), 5000);
    PartnerInfo rename;
    rename.Id = b;
    rename.Name = OptionalNonEmptyString("B2");
    rename.Company.PostAddress.City = std::string("Bergen");
    m_partners->ModifyPartner(rename, UnixTime::FromSeconds(6000));

    // The field set limits which members the enumerations fill; the others stay at their defaults,
    // as the Company check below shows.
    PartnerFieldSet nameOnly;
    nameOnly.Set(PartnerFieldType::Name);
    EXPECT_THAT(Names(m_partners->EnumerateChildPartners(root, nameOnly)), ElementsAre("A", "B2"));
    // Parent id 0 lists only the roots.
    EXPECT_THAT(Names(m_partners->EnumerateChildPartners(0, nameOnly)), ElementsAre("Root"));
    auto masked = m_partners->EnumerateChildPartners(root, nameOnly);
    PartnerInfo partner;
    while (masked->Next(partner)) EXPECT_EQ(partner.Company, PartnerCompanyInfo{});
    EXPECT_THAT(Names(m_partners->EnumeratePartners()), ElementsAre("Root", "A", "B2"));
    // At 5500, before the rename at 6000, B still carries its old name.
    EXPECT_THAT(Names(m_partners->EnumeratePartnersAtTime(root, UnixTime::FromSeconds(5500))), ElementsAre("A", "B"));

    auto versions = m_partners->EnumeratePartnerVersions(b, nameOnly);
    std::vector<std::pair<std::string, int64_t>> seen;
    OptionalValue<UnixTime> since;
    while (versions->Next(partner, since)) seen.emplace_back(partner.Name.Value().Get(), since.Value().Seconds());
    EXPECT_THAT(seen, ElementsAre(std::pair<std::string, int64_t>("B2", 6000),
                                  std::pair<std::string, int64_t>("B", 5000)));
    auto all = m_partners->EnumerateAllPartnerVersions(nameOnly);
    int32_t count = 0;
    while (all->Next(partner, since)) ++count;
    // Root, A, B and B2 give four versions.
    EXPECT_EQ(count, 4);
}

TEST_P(PartnerSqlTest, AutoDeploymentStateIsAVersionedPartnerColumn) {
    const int32_t id = Add(Partner("Acme", "tok-1"), 5000);
    AutoDeploymentPartnerSettings settings;
    // No settings exist before the first add, so the lookup returns false.
    EXPECT_FALSE(m_partners->GetAutoDeploymentPartnerSettings(id, settings));
    settings.PartnerId = id;
    settings.AutoDeploymentState = 1;
    // The setting is stored as a new PartnerVersion, which raises the count from one version to
    // two.
    m_partners->AddAutoDeploymentPartnerSettings(settings);
    AutoDeploymentPartnerSettings read;
    ASSERT_TRUE(m_partners->GetAutoDeploymentPartnerSettings(id, read));
    EXPECT_EQ(read, settings);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion"), 2);
    try {
        m_partners->AddAutoDeploymentPartnerSettings(settings);
        FAIL() << "no exception";
    } catch (const db::UniqueKeyConstraintException& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "AutoDeploymentPartnerSettings already exists for partner with id=" + std::to_string(id));
    }
    // Clearing the state and modifying makes the lookup report no settings again, while the
    // partner's other columns, such as its name, are kept.
    settings.AutoDeploymentState.Reset();
    m_partners->ModifyAutoDeploymentPartnerSettings(settings);
    EXPECT_FALSE(m_partners->GetAutoDeploymentPartnerSettings(id, read));
    EXPECT_EQ(m_partners->GetPartnerInfoById(id).Name.Value().Get(), "Acme");
}

TEST_P(PartnerSqlTest, PropertiesAreRegisteredOnceByName) {
    PartnerPropertyInfo property;
    property.Name = std::string("crm");
    const int32_t id = m_partners->AddPartnerProperty(property);
    EXPECT_EQ(m_partners->GetPartnerProperty("crm").Id, OptionalValue<int32_t>(id));
    EXPECT_EQ(m_partners->GetPartnerPropertyById(id).Name, property.Name);
    // Property names are unique, so registering the same name again fails.
    EXPECT_THROW(m_partners->AddPartnerProperty(property), db::UniqueKeyConstraintException);
}

TEST_P(PartnerSqlTest, AncestorWalkStopsAfterSevenPartners) {
    LogCapture log;
    OptionalValue<int32_t> parent;
    int32_t last = 0;
    // This builds a ten-deep parent chain; the ancestor walk returns only seven partners and logs
    // a cyclic-dependency message when it stops.
    for (int32_t level = 0; level < 10; ++level) {
        last = Add(Partner("P" + std::to_string(level), "t" + std::to_string(level), parent), 5000);
        parent = last;
    }
    EXPECT_EQ(Names(m_partners->EnumerateAncestorPartners(last)).size(), 7u);
    bool logged = false;
    for (const auto& record : log.Records()) logged |= record.second.find("cyclic partner dependency") != std::string::npos;
    EXPECT_TRUE(logged);
    // Id 0 has no ancestors and yields an empty list.
    EXPECT_TRUE(Names(m_partners->EnumerateAncestorPartners(0)).empty());
}

TEST_P(PartnerSqlTest, RemovedSubPartnersOfAPeriodTellWhetherTheyWereReal) {
    const int32_t root = Add(Partner("Root", "t-r"), 1000);
    PartnerInfo trial = Partner("Trial", "t-t", root);
    trial.State = PartnerState::InTrial;
    const int32_t trialId = Add(trial, 1000);
    const int32_t real = Add(Partner("Real", "t-x", root), 1000);
    // Trial is removed 30 days after its creation at 1000 s and Real is removed at 2000 s; the
    // window from 1500 to 1000 + 40 days covers both removals.
    m_partners->RemovePartner(trialId, UnixTime::FromSeconds(1000 + 30 * 86400));
    m_partners->RemovePartner(real, UnixTime::FromSeconds(2000));
    auto removed = m_partners->EnumerateRemovedPartners(root, UnixTime::FromSeconds(1500),
                                                        UnixTime::FromSeconds(1000 + 40 * 86400));
    std::vector<std::pair<std::string, bool>> seen;
    RemovedPartnerInfo info;
    while (removed->Next(info)) seen.emplace_back(info.Info.Name.Value().Get(), info.IsReal);
    // The partner created InTrial reports IsReal false, and the InProduction one reports true.
    EXPECT_THAT(seen, ElementsAre(std::pair<std::string, bool>("Trial", false), std::pair<std::string, bool>("Real", true)));
}

// Company and mail-from change in place in every version; the advanced
// properties are listed per parent and per identifier.
TEST_P(PartnerSqlTest, CompanyUpdateRewritesHistoryAndAdvancedPropertiesAreListed) {
    // Region 1 exists so that the child's RegionId satisfies its foreign key.
    db::PrepareSqlText(*m_connection, "INSERT INTO Region(Name) VALUES ('North')")->Execute();
    const int32_t root = Add(Partner("Root", "t-r"), 5000);
    PartnerInfo child = Partner("Child", "t-c", root);
    AdvancedPartnerPropertiesInfo advanced;
    advanced.RegionId = 1;
    advanced.ResponsibleUserId = 9;
    child.AdvancedPartnerProperties = advanced;
    const int32_t id = Add(child, 5000);
    PartnerInfo rename;
    rename.Id = id;
    rename.Name = OptionalNonEmptyString("Child2");
    m_partners->ModifyPartner(rename, UnixTime::FromSeconds(6000));

    PartnerInfo company;
    company.Id = id;
    company.MailFrom = std::string("new@example.com");
    company.Company.PostAddress.City = std::string("Bergen");
    // Mail-from and company are rewritten in every stored version instead of being appended, so
    // both versions get the new address, and a read at 5500, before the rename, sees Bergen.
    m_partners->UpdatePartnerCompanyInfo(company);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PartnerVersion WHERE MailFrom = 'new@example.com'"), 2);
    EXPECT_EQ(m_partners->GetPartnerInfoAtTime(id, UnixTime::FromSeconds(5500), false).Company.PostAddress.City,
              OptionalValue<std::string>(std::string("Bergen")));
    company.Id = id + 100;
    // An unknown partner id raises EntityNotFoundException.
    EXPECT_THROW(m_partners->UpdatePartnerCompanyInfo(company), db::EntityNotFoundException);

    AdvancedPartnerPropertiesInfoWithId item;
    // Root's only child comes back with its region and responsible user, and nothing follows it.
    auto children = m_partners->EnumerateAdvancedPartnerPropertiesInfos(root);
    ASSERT_TRUE(children->Next(item));
    EXPECT_EQ(item.PartnerId, OptionalValue<int32_t>(id));
    EXPECT_EQ(item.RegionId, OptionalValue<int32_t>(1));
    EXPECT_EQ(item.ResponsibleUserId, OptionalValue<int32_t>(9));
    EXPECT_FALSE(children->Next(item));
    // One item is returned per requested id, in the order given; root has no advanced properties,
    // so its RegionId is absent.
    auto byIds = m_partners->EnumerateAdvancedPartnerPropertiesInfosByPartnerIds({root, id});
    ASSERT_TRUE(byIds->Next(item));
    EXPECT_EQ(item.PartnerId, OptionalValue<int32_t>(root));
    EXPECT_FALSE(item.RegionId.IsPresent());
    ASSERT_TRUE(byIds->Next(item));
    EXPECT_EQ(item.ResponsibleUserId, OptionalValue<int32_t>(9));
    auto missing = m_partners->EnumerateAdvancedPartnerPropertiesInfosByPartnerIds({id + 100});
    // For an unknown id the enumerate call succeeds, and the failure comes on the first Next.
    EXPECT_THROW(missing->Next(item), db::EntityNotFoundException);
}

// The persistency set hands the partner object out through the adapter,
// under both of its interfaces.
TEST_P(PartnerSqlTest, AdapterPresentsThePartnerObjectUnderBothInterfaces) {
    // The adapter owns the persistency object and serves it under both interfaces, so settings
    // added through one are found through the other.
    PartnerPersistencyAdapter adapter(std::make_unique<PartnerPersistencySql>(*m_connection));
    IPartnerPersistency& partners = adapter;
    IAutoDeploymentPartnerSettingsPersistency& settings = adapter;
    const int32_t id = partners.AddPartner(Partner("Acme", "tok-1"), UnixTime::FromSeconds(5000));
    AutoDeploymentPartnerSettings state;
    state.PartnerId = id;
    state.AutoDeploymentState = 2;
    settings.AddAutoDeploymentPartnerSettings(state);
    AutoDeploymentPartnerSettings read;
    ASSERT_TRUE(settings.FindAutoDeploymentPartnerSettings(id, read));
    EXPECT_EQ(read, state);
    EXPECT_EQ(partners.GetPartnerInfoByName("Acme").Id, OptionalValue<int32_t>(id));
}

QUINDLE_SQL_BACKENDS(PartnerSqlTest);

}  // namespace
}  // namespace sqltest

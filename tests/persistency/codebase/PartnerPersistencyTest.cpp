// Partners as versions over CodeBase: adding, finding, changing, removing,
// the memo and its property registry, and changes cut short.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Only name, parent, level and state are set, so every other member shows the store's defaults and
// its memo handling.
PartnerInfo MakePartner(const std::string& name, int32_t parentId = 0) {
    PartnerInfo partner;
    partner.Name = NameText(OptionalNonEmptyString(name));
    partner.ParentId = parentId;
    partner.Level = PartnerLevel::Reseller;
    partner.State = PartnerState::InTrial;
    return partner;
}

// Wraps a seconds count as the optional time that the store's add, change and removal calls take.
OptionalValue<UnixTime> At(int64_t seconds) { return UnixTime::FromSeconds(seconds); }

// Actual of every version of the partner, newest first, read from the file.
std::vector<int32_t> VersionStates(const std::string& folder, int32_t partnerId) {
    // Walks the whole table backwards and keeps only this partner's records, so versions of
    // different partners mixed in the file are filtered out rather than ending the walk.
    std::vector<int32_t> states;
    WithTable(folder, "partner", nullptr, [&](CodeBaseTable& table) {
        table.SelectTag("");
        for (bool more = table.Bottom(); more; more = table.Skip(-1)) {
            if (table.GetInt32(PartnerField::PartnerId) == partnerId) {
                states.push_back(table.GetInt32(PartnerField::Actual));
            }
        }
    });
    return states;
}

// The store sits in a unique_ptr so a test can reset it. Resetting closes its tables before the
// test edits files directly, opens a second store, or forks.
class PartnerPersistencyTest : public FolderFixture {
protected:
    void SetUp() override { m_partners->Open(nullptr); }
    std::string Folder() const { return m_folder.Path().string(); }

    std::unique_ptr<PartnerPersistencyCodeBase> m_partners = std::make_unique<PartnerPersistencyCodeBase>(m_factory);
};

// Open on an empty folder alone must create all four tables, each matching its recorded
// fingerprint.
TEST_F(PartnerPersistencyTest, OpeningAnEmptyFolderCreatesTheFourTables) {
    EXPECT_EQ(FileFingerprint(Folder(), "partner"), "0386C282AA59E6686605");
    EXPECT_EQ(FileFingerprint(Folder(), "partner_state_change"), "7E1216099C6204A0F5C7");
    EXPECT_EQ(FileFingerprint(Folder(), "partner_memo"), "975AC296E35769D37D54");
    EXPECT_EQ(FileFingerprint(Folder(), "partner_property"), "98986CB5E6A5F0086965");
}

// Ids count up from 1. Without a given creation time, the add time (100) becomes the creation
// time; a given one (5) is kept. A generated Uid is 36 characters with no uppercase hex letters,
// and a given Uid is stored and found as it is.
TEST_F(PartnerPersistencyTest, NewPartnersGetTheNextIdAUidAndTheirCreationTime) {
    EXPECT_EQ(m_partners->AddPartner(MakePartner("one"), At(100)), 1);
    PartnerInfo given = MakePartner("two");
    given.Uid = "fixed-uid";
    given.CreationTime = UnixTime::FromSeconds(5);
    EXPECT_EQ(m_partners->AddPartner(given, At(200)), 2);

    const PartnerInfo one = m_partners->GetPartnerInfoById(1);
    EXPECT_EQ(one.CreationTime.Value().Seconds(), 100);
    EXPECT_EQ(one.Uid.Value().size(), 36u);
    EXPECT_EQ(one.Uid.Value().find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(one.Level.Value(), PartnerLevel::Reseller);
    const PartnerInfo two = m_partners->GetPartnerInfoByUid("fixed-uid");
    EXPECT_EQ(two.Id.Value(), 2);
    EXPECT_EQ(two.CreationTime.Value().Seconds(), 5);
    // Memo-held texts read back present and empty; the rest absent.
    EXPECT_EQ(two.MailFrom.Value(), "");
    EXPECT_FALSE(two.ExternalPartnerProperties.Properties.IsPresent());
    EXPECT_FALSE(two.RegistrationOrigin.IsPresent());

    m_partners->RemovePartner(2, At(300));
    // The largest id ever used, the removed partner's included, + 1.
    EXPECT_EQ(m_partners->AddPartner(MakePartner("two"), At(400)), 3);
}

// After three refused adds, the only version in the file is the one for "taken": a 101-character
// name, a duplicate name and a 51-character Uid each fail before anything is kept.
TEST_F(PartnerPersistencyTest, RefusedAddsWriteNothing) {
    m_partners->AddPartner(MakePartner("taken"), At(1));
    PartnerInfo longUid = MakePartner("long uid");
    longUid.Uid = std::string(51, 'u');
    // Each case pairs an input with the expected code and a fragment that must appear somewhere in
    // the message.
    struct Case {
        PartnerInfo partner;
        int32_t code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {MakePartner(std::string(101, 'n')), 1800, "Maximum partner name length is 100 symbols."},
        {MakePartner("taken"), 1801, "Partner 'taken' already exists."},
        {longUid, -1, "Failed to update field UID"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure([&] { m_partners->AddPartner(c.partner, At(2)); });
        EXPECT_EQ(failure.code, c.code) << failure.message;
        EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
    }
    auto all = m_partners->EnumerateAllPartnerVersions(PartnerFieldSet());
    EXPECT_EQ(DrainPairs(*all).size(), 1u);
}

// Once removed, partner 1 is missing to every current lookup, by id, by name or by uid. At time
// 50, before its first version, it is missing even when removed versions count. At 250, after the
// removal at 200, it is found only when removed versions count. A change without an id looks for
// partner #0, and undelete and the auto-deployment settings throw 1200.
TEST_F(PartnerPersistencyTest, LookupsOfMissingPartnersAndOperationsNotOffered) {
    m_partners->AddPartner(MakePartner("gone"), At(100));
    m_partners->RemovePartner(1, At(200));
    AutoDeploymentPartnerSettings settings;
    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { m_partners->GetPartnerInfoById(1); }, 1802, "Partner #1 not found in the database"},
        {[&] { m_partners->GetCurrentPartnerInfo(1); }, 1802, "Partner #1 not found in the database"},
        {[&] { m_partners->GetPartnerInfo("gone"); }, 1802, "Partner 'gone' not found in the database"},
        {[&] { m_partners->GetPartnerInfoByUid("x"); }, 1802, "Partner with uid 'x' not found in the database"},
        {[&] { m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(50), false); },
         1802,
         "Unable to find partner #1 at time 1970-01-01 00:00:50"},
        // No version by then: not found also when removed ones count.
        {[&] { m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(50), true); },
         1802,
         "Unable to find partner #1 at time 1970-01-01 00:00:50"},
        {[&] { m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(250), false); },
         1802,
         "Unable to find partner #1 at time"},
        {[&] {
             // The latest version's time comes back through the out parameter; for an id with no
             // versions the call throws instead.
             OptionalValue<UnixTime> since;
             m_partners->GetLatestPartnerVersion(9, since);
         },
         1802,
         "History for partner #9 not found in database"},
        {[&] { m_partners->ModifyPartner(MakePartner("x"), At(1)); }, 1802, "Partner #0 not found in the database"},
        {[&] { m_partners->RemovePartner(1, At(300)); }, 1802, "Partner #1 not found in the database"},
        {[&] { m_partners->UndeletePartner(1); }, 1200, "PartnerPersistencyCodeBaseToBeInherited::UndeletePartner"},
        {[&] { m_partners->AddAutoDeploymentPartnerSettings(settings); }, 1200, ""},
        {[&] { m_partners->GetAutoDeploymentPartnerSettings(1, settings); }, 1200, ""},
        {[&] { m_partners->GetPartnerPropertyById(4); }, 1802, "Partner property #4' not found."},
        {[&] { m_partners->GetPartnerProperty("p"); }, 1802, "Partner property 'p' not found."},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code) << c.message << " / " << failure.message;
        EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
    }
    // The removal version is there for who asks for removed partners.
    const PartnerInfo removed = m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(250), true);
    EXPECT_EQ(GetText(removed.Name), "gone");
    // since receives 200, the removal time, because the removal is the partner's newest version.
    OptionalValue<UnixTime> since;
    m_partners->GetLatestPartnerVersion(1, since);
    EXPECT_EQ(since.Value().Seconds(), 200);
    // And its name is free again.
    EXPECT_EQ(m_partners->AddPartner(MakePartner("gone"), At(300)), 2);
}

// Versions from 100, 200 and 300 come back newest first, and only the last record written is
// current. The 999 creation time in the change is ignored, so every version keeps 100. The mail
// change writes a memo holding only the members that have a value, as one line of JSON ending in a
// newline.
TEST_F(PartnerPersistencyTest, ModifyAppendsAVersionAndWritesAMemoOnlyWhenItChanges) {
    PartnerInfo partner = MakePartner("acme");
    partner.MailFrom = "a@acme";
    m_partners->AddPartner(partner, At(100));
    PartnerInfo change;
    change.Id = 1;
    change.State = PartnerState::InProduction;
    change.CreationTime = UnixTime::FromSeconds(999);  // never changes
    m_partners->ModifyPartner(change, At(200));
    PartnerInfo mail;
    mail.Id = 1;
    mail.MailFrom = "b@acme";
    m_partners->ModifyPartner(mail, At(300));

    auto versions = m_partners->EnumeratePartnerVersions(1, PartnerFieldSet().Set(PartnerFieldType::State)
                                                                 .Set(PartnerFieldType::Memo)
                                                                 .Set(PartnerFieldType::CreationTime));
    const auto all = DrainPairs(*versions);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].second.Value().Seconds(), 300);  // newest first
    EXPECT_EQ(all[0].first.MailFrom.Value(), "b@acme");
    EXPECT_EQ(all[0].first.State.Value(), PartnerState::InProduction);
    EXPECT_EQ(all[1].first.MailFrom.Value(), "a@acme");
    EXPECT_EQ(all[2].first.State.Value(), PartnerState::InTrial);
    for (const auto& version : all) {
        EXPECT_EQ(version.first.CreationTime.Value().Seconds(), 100);
    }
    auto records = m_partners->EnumeratePartnerRecords();
    const auto rows = Drain(*records);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Memo, rows[1].Memo);  // the state change shares the memo
    EXPECT_EQ(rows[2].Memo, "{\"mail\":\"b@acme\"}\n");
    EXPECT_EQ((std::vector<int32_t>{rows[0].Actual, rows[1].Actual, rows[2].Actual}), (std::vector<int32_t>{0, 0, 1}));

    // At 250 the version from 200 applies: its state, with the mail still coming from the first
    // memo.
    const PartnerInfo at = m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(250), false);
    EXPECT_EQ(at.State.Value(), PartnerState::InProduction);
    EXPECT_EQ(at.MailFrom.Value(), "a@acme");
    // A version holds from its own second on.
    EXPECT_EQ(m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(199), false).State.Value(),
              PartnerState::InTrial);
    EXPECT_EQ(m_partners->GetPartnerInfoAtTime(1, UnixTime::FromSeconds(200), false).State.Value(),
              PartnerState::InProduction);
}

// No version is added: both existing versions take the new mail and country, while Discount keeps
// each version's own value (5, then 0).
TEST_F(PartnerPersistencyTest, UpdatePartnerHistoryRewritesEveryVersionInPlace) {
    PartnerInfo partner = MakePartner("acme");
    partner.MailFrom = "old@acme";
    m_partners->AddPartner(partner, At(100));
    PartnerInfo change;
    change.Id = 1;
    change.Discount = 5;
    m_partners->ModifyPartner(change, At(200));
    PartnerInfo members;
    members.Id = 1;
    members.MailFrom = "new@acme";
    members.Company.PostAddress.Country = "NL";
    m_partners->UpdatePartnerHistory(members);
    auto versions = m_partners->EnumeratePartnerVersions(
        1, PartnerFieldSet().Set(PartnerFieldType::Memo).Set(PartnerFieldType::Company).Set(PartnerFieldType::Discount));
    const auto all = DrainPairs(*versions);
    ASSERT_EQ(all.size(), 2u);
    for (const auto& version : all) {
        EXPECT_EQ(version.first.MailFrom.Value(), "new@acme");
        EXPECT_EQ(version.first.Company.PostAddress.Country.Value(), "NL");
    }
    EXPECT_EQ(all[0].first.Discount.Value(), 5);
    EXPECT_EQ(all[1].first.Discount.Value(), 0);
}

// The first registration gets id 1. Another property with the same name is refused, and so is the
// key "mail", which the memo already uses for the mail address.
TEST_F(PartnerPersistencyTest, PropertiesAreStoredUnderTheirRegisteredKeys) {
    PartnerPropertyInfo region;
    region.Name = "Region name";
    region.Key = "rg";
    EXPECT_EQ(m_partners->RegisterExternalPartnerProperty(region), 1);
    PartnerPropertyInfo again = region;
    again.Key = "other";
    PartnerPropertyInfo memoKey;
    memoKey.Name = "Mail";
    memoKey.Key = "mail";
    for (const auto& [property, text] : {std::pair{again, "'Region name' already exists."},
                                         std::pair{memoKey, "'mail' already exists."}}) {
        const Failure failure = CatchFailure([&] { m_partners->RegisterExternalPartnerProperty(property); });
        EXPECT_EQ(failure.code, 1800);
        EXPECT_NE(failure.message.find(text), std::string::npos) << failure.message;
    }
    // "Alpha" gets id 2; its name would sort first, but the listing follows keys, so "rg" leads.
    PartnerPropertyInfo first;
    first.Name = "Alpha";
    first.Key = "zz";
    m_partners->AddPartnerProperty(first);
    auto listed = m_partners->EnumeratePartnerProperties();
    const auto properties = Drain(*listed);
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].Key.Value(), "rg");  // by key, not by id

    // In a partner, properties are keyed by name; the memo stores them under the registered key
    // "rg", and reading maps them back to "Region name".
    PartnerInfo partner = MakePartner("acme");
    partner.ExternalPartnerProperties.Properties = PropertyMap{{"Region name", "north"}};
    m_partners->AddPartner(partner, At(1));
    auto records = m_partners->EnumeratePartnerRecords();
    EXPECT_EQ(Drain(*records).at(0).Memo, "{\"partnerProperties\":[[\"rg\",\"north\"]]}\n");
    EXPECT_EQ(m_partners->GetPartnerInfoById(1).ExternalPartnerProperties.Properties.Value(),
              (PropertyMap{{"Region name", "north"}}));

    // An unknown property name fails the whole add, so no partner named "other" is stored.
    PartnerInfo unknown = MakePartner("other");
    unknown.ExternalPartnerProperties.Properties = PropertyMap{{"Nope", "x"}};
    const Failure failure = CatchFailure([&] { m_partners->AddPartner(unknown, At(2)); });
    EXPECT_EQ(failure.code, 1802);
    EXPECT_EQ(failure.message, "Partner property 'Nope' not found.");
    EXPECT_EQ(CatchFailure([&] { m_partners->GetPartnerInfoByName("other"); }).code, 1802);
    EXPECT_EQ(m_partners->GetPartnerPropertyById(2).Name.Value(), "Alpha");

    // The registry survives a new object.
    m_partners.reset();
    PartnerPersistencyCodeBase reopened(m_factory);
    reopened.Open(nullptr);
    EXPECT_EQ(reopened.GetPartnerPropertyByName("Alpha").Key.Value(), "zz");
}

// Members without a value are left out of the memo, and the keys appear in sorted order. The empty
// City is dropped, yet it reads back present and empty like other memo-held texts. The feature map
// is written as "Proxy=1\n", and the origin is written by its name.
TEST_F(PartnerPersistencyTest, TheMemoIsOneCompactLineOfTheMembersWithAValue) {
    PartnerInfo partner = MakePartner("acme");
    partner.Company.PostAddress.Address = "Main 1";
    partner.Company.PostAddress.City = "";  // empty: left out
    partner.Company.ChamberOfCommerceNumber = "KVK 9";
    partner.ExternalPartnerProperties.SearchTerm = "acme bv";
    partner.FeaturesRestrictions = FeatureMap{{ProductFeature::Proxy, "1"}};
    partner.RegistrationOrigin = PartnerRegistrationOrigin::Domestic;
    partner.TakeoverGuid = "guid";
    m_partners->AddPartner(partner, At(1));
    auto records = m_partners->EnumeratePartnerRecords();
    EXPECT_EQ(Drain(*records).at(0).Memo,
              "{\"addr\":\"Main 1\",\"cocN\":\"KVK 9\",\"featrest\":\"Proxy=1\\n\",\"registrationOrigin\":\"Domestic\","
              "\"srchTerm\":\"acme bv\",\"takeoverGuid\":\"guid\"}\n");
    const PartnerInfo read = m_partners->GetPartnerInfoById(1);
    EXPECT_EQ(read.FeaturesRestrictions.Value(), (FeatureMap{{ProductFeature::Proxy, "1"}}));
    EXPECT_EQ(read.RegistrationOrigin.Value(), PartnerRegistrationOrigin::Domestic);
    EXPECT_EQ(read.Company.PostAddress.City.Value(), "");
    EXPECT_EQ(read.TakeoverGuid.Value(), "guid");
}

TEST_F(PartnerPersistencyTest, ACorruptedMemoFailsItsReadsNamingPartnerAndRecord) {
    PartnerInfo partner = MakePartner("acme");
    partner.MailFrom = "a@acme";
    m_partners->AddPartner(partner, At(1));
    m_partners.reset();
    // The store was reset first, so its tables are closed when this raw edit overwrites memo
    // record 1 with an unparsable "{".
    WithTable(Folder(), "partner_memo", nullptr, [](CodeBaseTable& table) {
        table.Go(1);
        auto modify = table.Modify(TableEditOptions{});
        table.SetMemoValue(1, "{");
        modify->Commit();
    });
    PartnerPersistencyCodeBase partners(m_factory);
    partners.Open(nullptr);
    const Failure failure = CatchFailure([&] { partners.GetPartnerInfoById(1); });
    // The full read fails with code 101 and names both the partner and the memo record it tried.
    EXPECT_EQ(failure.code, 101);
    EXPECT_NE(failure.message.find("Memo is corrupted for partner #1 (record #1 of table partner_memo)"),
              std::string::npos)
        << failure.message;
    // The record itself still reads without its memo.
    EXPECT_EQ(GetText(partners.GetPartnerRecordById(1).Name), "acme");
}

// A 60-character Uid makes the append fail with -1. A time of 2147483648, which is 2^31 and one
// past the largest 32-bit signed value, is refused with 1800 for both the change and the removal.
// After all three failures, the one version in the file is still current.
TEST_F(PartnerPersistencyTest, AFailedChangeLeavesThePreviousVersionCurrent) {
    m_partners->AddPartner(MakePartner("acme"), At(100));
    PartnerInfo change;
    change.Id = 1;
    change.Uid = std::string(60, 'u');  // does not fit: the append fails
    EXPECT_EQ(CatchFailure([&] { m_partners->ModifyPartner(change, At(200)); }).code, -1);
    PartnerInfo lateTime;
    lateTime.Id = 1;
    EXPECT_EQ(CatchFailure([&] { m_partners->ModifyPartner(lateTime, At(2147483648LL)); }).code, 1800);
    EXPECT_EQ(CatchFailure([&] { m_partners->RemovePartner(1, At(2147483648LL)); }).code, 1800);
    EXPECT_EQ(GetText(m_partners->GetPartnerInfoById(1).Name), "acme");
    m_partners.reset();
    EXPECT_EQ(VersionStates(Folder(), 1), (std::vector<int32_t>{1}));
}

// Record 1 is partner 1's only version and record 2 is partner 2's old one; both get Actual 0 and
// ModUserId -1. Open must restore record 1 as current and keep partner 2's newer version (discount
// 3). Afterwards every ModUserId is back to 0.
TEST_F(PartnerPersistencyTest, OpenFinishesOrUndoesAChangeACrashCutShort) {
    m_partners->AddPartner(MakePartner("cut before"), At(100));
    m_partners->AddPartner(MakePartner("cut after"), At(100));
    PartnerInfo change;
    change.Id = 2;
    change.Discount = 3;
    m_partners->ModifyPartner(change, At(200));
    m_partners.reset();
    // The states a crash leaves: partner 1's only version superseded before
    // its successor came; partner 2's old version still marked although
    // its successor is there.
    WithTable(Folder(), "partner", nullptr, [](CodeBaseTable& table) {
        // Records are numbered in write order, so 1 and 2 are the two adds and 3 is partner 2's
        // change.
        for (uint32_t recno : {1u, 2u}) {
            table.Go(recno);
            auto modify = table.Modify(TableEditOptions{});
            table.SetInt32(PartnerField::Actual, 0);
            table.SetInt32(PartnerField::ModUserId, -1);
            modify->Commit();
        }
    });
    PartnerPersistencyCodeBase partners(m_factory);
    partners.Open(nullptr);
    EXPECT_EQ(GetText(partners.GetPartnerInfoById(1).Name), "cut before");
    EXPECT_EQ(partners.GetPartnerInfoById(2).Discount.Value(), 3);
    auto records = partners.EnumeratePartnerRecords();
    for (const PartnerRecordCodeBase& row : Drain(*records)) {
        EXPECT_EQ(row.ModUserId, 0);
    }
}

// A child process changes the three partners forever and reports only its first ten changes. The
// parent kills it once all ten have arrived, so the kill lands at an unknown point inside a later
// change. Reopening must leave each partner readable with exactly one current version, and that
// version must be its newest.
TEST_F(PartnerPersistencyTest, AKilledWriterLeavesEveryPartnerOneCurrentVersion) {
    for (int i = 0; i < 3; ++i) m_partners->AddPartner(MakePartner("p" + std::to_string(i)), At(1));
    m_partners.reset();
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves the loop only by being killed or by _exit(1) when a report cannot be
    // written.
    if (child == 0) {
        close(progress[0]);
        PartnerPersistencyCodeBase partners(m_factory);
        partners.Open(nullptr);
        for (int32_t round = 0;; ++round) {
            PartnerInfo change;
            change.Id = 1 + round % 3;
            change.Discount = round;
            partners.ModifyPartner(change, At(10 + round));
            // One byte a finished change; once the parent stops reading, no more.
            if (round < 10 && write(progress[1], "c", 1) != 1) _exit(1);
        }
    }
    // With the parent's write end closed, read returns 0 once the child's end closes, which ends
    // the wait early.
    close(progress[1]);
    // Killed somewhere in the changes after the first ten.
    int finished = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished < 10 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{progress[0], POLLIN, 0};
        // The 100 ms poll timeout lets the loop check the 60-second deadline even when no byte
        // arrives.
        if (poll(&ready, 1, 100) <= 0) continue;
        char bytes[32];
        const ssize_t count = read(progress[0], bytes, sizeof bytes);
        if (count <= 0) break;
        finished += static_cast<int>(count);
    }
    close(progress[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child must have died from the signal; a normal exit means it stopped before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(finished, 10);
    {
        PartnerPersistencyCodeBase partners(m_factory);
        partners.Open(nullptr);
        for (int32_t id = 1; id <= 3; ++id) {
            EXPECT_NO_THROW(partners.GetPartnerInfoById(id)) << id;
        }
    }
    for (int32_t id = 1; id <= 3; ++id) {
        const std::vector<int32_t> states = VersionStates(Folder(), id);
        EXPECT_EQ(std::count(states.begin(), states.end(), 1), 1) << "partner " << id;
        EXPECT_EQ(states.front(), 1) << "partner " << id;
    }
}

// Two processes adding partners to one folder: the first holds the tables
// while it lives, so the second cannot take an id in between; once the
// first is gone, the second takes the next id.
TEST_F(PartnerPersistencyTest, TwoProcessesAddingPartnersNeverShareAnId) {
    // The parent closes its tables before forking, so only the child holds them while it adds
    // "first".
    m_partners.reset();
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        close(toChild[1]);
        int code = 0;
        try {
            PartnerPersistencyCodeBase partners(m_factory);
            partners.Open(nullptr);
            const int32_t id = partners.AddPartner(MakePartner("first"), At(1));
            // 'x' reports a wrong id, so the parent's check fails instead of waiting.
            const char said = id == 1 ? 'a' : 'x';
            if (write(toParent[1], &said, 1) != 1) _exit(3);
            char go = 0;
            // The child blocks here with its store still open until the parent sends 'g', which
            // keeps the tables held while the parent tries its own add.
            if (read(toChild[0], &go, 1) != 1) _exit(4);
        } catch (...) {
            code = 2;
        }
        // _exit ends the child without running exit handlers or flushing stdio buffers copied from
        // the parent. The status is 0 only if nothing was thrown.
        _exit(code);
    }
    close(toParent[1]);
    close(toChild[0]);
    pollfd added{toParent[0], POLLIN, 0};
    ASSERT_EQ(poll(&added, 1, 60000), 1);
    char said = 0;
    ASSERT_EQ(read(toParent[0], &said, 1), 1);
    EXPECT_EQ(said, 'a');
    std::string refusal;
    // Open or AddPartner may refuse, so both sit in the try; reaching the assignment after the add
    // counts as a failure.
    try {
        PartnerPersistencyCodeBase partners(m_factory);
        partners.Open(nullptr);
        partners.AddPartner(MakePartner("second"), At(2));
        refusal = "added while the other process holds the tables";
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    EXPECT_NE(refusal.find("open elsewhere"), std::string::npos) << refusal;
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t ended = 0;
    // WNOHANG with 5 ms sleeps keeps the wait bounded by the deadline, and the child is killed if
    // it never ends.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(toParent[0]);
    close(toChild[1]);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PartnerPersistencyCodeBase partners(m_factory);
    partners.Open(nullptr);
    // With the child gone, a fresh store takes the next id, 2, after the child's partner 1.
    EXPECT_EQ(partners.AddPartner(MakePartner("second"), At(2)), 2);
    EXPECT_EQ(GetText(partners.GetPartnerInfoById(1).Name), "first");
    EXPECT_EQ(GetText(partners.GetPartnerInfoById(2).Name), "second");
}

}  // namespace

// The management audit: day markers, time-range walks both ways, criteria,
// the migration's walk, the fixed type lists and the older structures.
#include <gtest/gtest.h>

#include <filesystem>

#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

constexpr int64_t kAuditDay = 86400;
// Every test time is an offset from this midnight, so day numbers follow from dividing seconds by
// kAuditDay.
constexpr int64_t kAuditBase = 19000 * kAuditDay;  // midnight of day 19000

// Only time, partner and details vary. The other fields are fixed, which lets whole records be
// compared for equality.
AuditActionInfo MakeAction(int64_t seconds, int32_t partnerId = 1, const std::string& details = "") {
    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(seconds);
    action.PartnerId = partnerId;
    action.UserId = 2;
    action.Entity = AuditActionEntity::Account;
    action.Operation = AuditActionOperation::Add;
    action.Result = AuditActionResult::Succeeded;
    action.Details = details;
    return action;
}

// Returns offsets from kAuditBase in enumeration order, so expected lists read as seconds into day
// 0.
std::vector<int64_t> AuditTimes(IForwardIterator<AuditActionInfo>& actions) {
    std::vector<int64_t> times;
    for (const auto& a : Drain(actions)) times.push_back(a.Timestamp.Seconds() - kAuditBase);
    return times;
}

// Walks the audit table in record order under the empty tag. It collects field 2 of each record,
// where a record without a day mark holds 0.
std::vector<int32_t> DayMarks(const std::string& folder) {
    std::vector<int32_t> days;
    WithTable(folder, "audit", nullptr, [&](CodeBaseTable& table) {
        table.SelectTag("");
        for (bool more = table.Top(); more; more = table.Skip(1)) days.push_back(table.GetInt32(2));
    });
    return days;
}

// The day marker outlives the objects that use it, so resetting it in both constructor and
// destructor makes each test start like a new process.
class AuditTest : public FolderFixture {
protected:
    AuditTest() { ResetAuditDayMarker(); }
    ~AuditTest() override { ResetAuditDayMarker(); }

    std::unique_ptr<ManagementAuditPersistencyCodeBase> m_audit =
        std::make_unique<ManagementAuditPersistencyCodeBase>(m_factory);
};

// Trace: at 10 the first record of day 19000 carries 19000, and 20 and 30 carry 0. Day + 5 falls
// on day 19001 and carries 19001. After the reset, the record at 40 is again the first of day
// 19000 in its process, so it carries 19000 a second time.
TEST_F(AuditTest, TheFirstRecordOfADayInAProcessCarriesTheDay) {
    for (int64_t t : {int64_t{10}, int64_t{20}, int64_t{30}, kAuditDay + 5}) m_audit->AddAuditAction(MakeAction(kAuditBase + t));
    m_audit.reset();
    ResetAuditDayMarker();  // a new process
    ManagementAuditPersistencyCodeBase(m_factory).AddAuditAction(MakeAction(kAuditBase + 40));
    EXPECT_EQ(DayMarks(m_folder.Path().string()), (std::vector<int32_t>{19000, 0, 0, 19001, 19000}));
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "audit"), "19E937B40D1EE021905D");
}

// The failed append must not record day 19000 as marked. Otherwise the record at 20 would carry 0
// and the day would have no mark. Only one mark exists, so the failed record was not written.
TEST_F(AuditTest, AFailedAppendDoesNotHideItsDay) {
    AuditActionInfo bad = MakeAction(kAuditBase + 10);
    bad.Entity = static_cast<AuditActionEntity::Enum>(123456);  // wider than the field
    EXPECT_NE(CatchFailure([&] { m_audit->AddAuditAction(bad); }, true).message, "");
    m_audit->AddAuditAction(MakeAction(kAuditBase + 20));
    m_audit.reset();
    EXPECT_EQ(DayMarks(m_folder.Path().string()), (std::vector<int32_t>{19000}));
}

TEST_F(AuditTest, ATimeBeyondTheFieldIsRefused) {
    // 2147483648 is one past the largest Int32, so the time cannot be stored. It fails with code
    // 1800 and no record is added.
    const Failure failure = CatchFailure([&] { m_audit->AddAuditAction(MakeAction(2147483648LL)); });
    EXPECT_EQ(failure.code, 1800);
    EXPECT_TRUE(Drain(*m_audit->EnumerateAllAuditActions()).empty());
}

TEST_F(AuditTest, RangesForwardAndBackwardWithInclusiveBounds) {
    // Days 0 and 2 of the base hold records; day 1 none.
    for (int64_t t : {int64_t{100}, int64_t{200}, int64_t{300}, 2 * kAuditDay + 100, 2 * kAuditDay + 200}) {
        m_audit->AddAuditAction(MakeAction(kAuditBase + t));
    }
    const AuditActionInfo any;
    // A default AuditActionInfo sets no criteria, so only the time range and direction filter.
    const auto range = [&](int64_t from, int64_t to, bool reverse) {
        return AuditTimes(*m_audit->EnumerateAuditActions(any, UnixTime::FromSeconds(kAuditBase + from),
                                                     UnixTime::FromSeconds(kAuditBase + to), reverse));
    };
    // Both bounds are inclusive: a range of 200..200 returns the record at 200.
    EXPECT_EQ(range(200, 200, false), (std::vector<int64_t>{200}));
    EXPECT_EQ(range(150, 2 * kAuditDay + 100, false), (std::vector<int64_t>{200, 300, 2 * kAuditDay + 100}));
    // From a day without a mark: the next marked day.
    EXPECT_EQ(range(kAuditDay, 3 * kAuditDay, false), (std::vector<int64_t>{2 * kAuditDay + 100, 2 * kAuditDay + 200}));
    // Beyond every marked day: from the start of the file, skipping.
    EXPECT_TRUE(range(5 * kAuditDay, 6 * kAuditDay, false).empty());
    // A reverse walk returns newest first. An upper bound of day 2 + 150 leaves out the record at
    // day 2 + 200.
    EXPECT_EQ(range(150, 2 * kAuditDay + 150, true), (std::vector<int64_t>{2 * kAuditDay + 100, 300, 200}));
    // The last day present: from the last record of the file.
    EXPECT_EQ(range(0, 2 * kAuditDay + 500, true), (std::vector<int64_t>{2 * kAuditDay + 200, 2 * kAuditDay + 100, 300, 200, 100}));
    // A start later than the end returns nothing.
    EXPECT_TRUE(range(300, 200, false).empty());
    // From time 0: the Id tag from the first record.
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActions(any, UnixTime::FromSeconds(0), UnixTime::FromSeconds(kAuditBase + 150), false)),
              (std::vector<int64_t>{100}));
}

// Default criteria match all three records. Details matches as a case-sensitive substring: "Group"
// hits "AccountGroup" and "Group of 3", while "group" hits none. PartnerId 0 counts as unset.
// Result Restricted matches nothing, since every record succeeded.
TEST_F(AuditTest, CriteriaTakePartOnlyWhenSet) {
    m_audit->AddAuditAction(MakeAction(kAuditBase + 1, 1, "AccountGroup"));
    m_audit->AddAuditAction(MakeAction(kAuditBase + 2, 2, "Account"));
    m_audit->AddAuditAction(MakeAction(kAuditBase + 3, 1, "Group of 3"));
    const UnixTime from = UnixTime::FromSeconds(kAuditBase);
    const UnixTime to = UnixTime::FromSeconds(kAuditBase + 100);
    AuditActionInfo criteria;
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActions(criteria, from, to, false)), (std::vector<int64_t>{1, 2, 3}));
    criteria.Details = "Group";
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActions(criteria, from, to, false)), (std::vector<int64_t>{1, 3}));
    criteria.Details = "group";
    EXPECT_TRUE(AuditTimes(*m_audit->EnumerateAuditActions(criteria, from, to, false)).empty());
    criteria.Details.clear();
    criteria.PartnerId = 2;
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActions(criteria, from, to, true)), (std::vector<int64_t>{2}));
    criteria.PartnerId = 0;
    criteria.Result = AuditActionResult::Restricted;
    EXPECT_TRUE(AuditTimes(*m_audit->EnumerateAuditActions(criteria, from, to, false)).empty());
}

// The argument is a count of leading records to skip. 0 returns all three, 1 returns the last two,
// and 3 or 50 return nothing.
TEST_F(AuditTest, TheMigrationsWalkAfterARecordNumber) {
    for (int64_t t : {int64_t{1}, int64_t{2}, int64_t{3}}) m_audit->AddAuditAction(MakeAction(kAuditBase + t));
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActionsAfterRecord(0)), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(AuditTimes(*m_audit->EnumerateAuditActionsAfterRecord(1)), (std::vector<int64_t>{2, 3}));
    EXPECT_TRUE(AuditTimes(*m_audit->EnumerateAuditActionsAfterRecord(3)).empty());
    EXPECT_TRUE(AuditTimes(*m_audit->EnumerateAuditActionsAfterRecord(50)).empty());
    const auto all = Drain(*m_audit->EnumerateAllAuditActions());
    ASSERT_EQ(all.size(), 3u);
    // A stored record reads back equal to the one written, field by field.
    EXPECT_EQ(all[0], MakeAction(kAuditBase + 1));
}

// Each list is numbered from 1 with no gaps. Index n holds id n + 1, as the last entries of the
// operation and entity lists show.
TEST(AuditTypeListTest, FixedListsFromOne) {
    TempFolder folder;
    CodeBaseTableFactory factory(folder.Path().string());
    ManagementAuditPersistencyCodeBase audit(factory);
    const auto results = Drain(*audit.EnumerateAuditActionResultTypes());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (AuditActionResultTypeInfo{1, "Succeeded"}));
    EXPECT_EQ(results[1], (AuditActionResultTypeInfo{2, "Restricted"}));
    const auto operations = Drain(*audit.EnumerateAuditActionOperationTypes());
    ASSERT_EQ(operations.size(), 61u);
    EXPECT_EQ(operations[60], (AuditActionOperationTypeInfo{61, "AddInvitationLink"}));
    const auto entities = Drain(*audit.EnumerateAuditActionEntityTypes());
    ASSERT_EQ(entities.size(), 161u);
    EXPECT_EQ(entities[0], (AuditActionEntityTypeInfo{1, "Account"}));
    EXPECT_EQ(entities[160], (AuditActionEntityTypeInfo{161, "UserInvitation"}));
}

// Lays out an audit file of an older version with three records, the last
// one deleted.
void WriteOldAudit(const std::string& folder, int version) {
    // Version 3 alone has Id, and versions 2 and 3 add EntPartId. The fields are otherwise the
    // same across versions.
    std::vector<FieldInfo> fields;
    if (version == 3) fields.emplace_back("Id", FieldInfo::Int32);
    fields.emplace_back("Timestamp", FieldInfo::Int32);
    if (version >= 2) fields.emplace_back("EntPartId", FieldInfo::Int32);
    for (const char* name : {"PartnerId", "UserId"}) fields.emplace_back(name, FieldInfo::Int32);
    fields.emplace_back("Operation", FieldInfo::Character, 52);
    for (const char* name : {"Result", "ErrorCode"}) fields.emplace_back(name, FieldInfo::Int32);
    fields.emplace_back("Details", FieldInfo::Memo);
    const auto structure = MakeStructure(fields);
    // Indexed by version, so slot 0 is unused. Each entry pins the exact old layout the conversion
    // must recognise.
    const char* fingerprints[] = {"", "5CFC7A6D93448ECD2F53", "E39CFF24A7A942FD2785", "6DAD1F9707F347352F80"};
    ASSERT_EQ(ComputeTableFingerprint(*structure), fingerprints[version]);
    // Fields not set in the loop stay empty, which is why the archive later shows EntPartId 0.
    WithTable(folder, "audit", structure.get(), [&](CodeBaseTable& table) {
        for (int i = 1; i <= 3; ++i) {
            auto append = table.Append(TableEditOptions{});
            if (version == 3) table.SetInt32("Id", 10 * i);
            table.SetInt32("Timestamp", 1000 * i);
            table.SetInt32("PartnerId", i);
            table.SetString("Operation", "Add");
            table.SetMemoValue("Details", "record " + std::to_string(i));
            append->Commit();
        }
        table.DeleteRecord();
    });
}

// The archived data file as another tool reads it: one line a record.
std::string ArchivedAuditRows(TempFolder& folder) {
    // The archive names carry the time fixed in OpenOldAudit. Both the data and the memo archive
    // must exist, or the result is "no archive".
    const std::string archive = folder.File("audit.d.20261213-235958");
    if (!std::filesystem::exists(archive) || !std::filesystem::exists(folder.File("audit.e.20261213-235958"))) {
        return "no archive";
    }
    // The copies get .dbf and .fpt names so the Python dbf package opens the data file together
    // with its memo.
    std::filesystem::copy_file(archive, folder.File("old.dbf"));
    std::filesystem::copy_file(folder.File("audit.e.20261213-235958"), folder.File("old.fpt"));
    int exitCode = -1;
    const std::string output = RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\n"
         "for r in t: print(r.id, r.timestamp, r.entpartid, r.partnerid, r.details, dbf.is_deleted(r))\n",
         folder.File("old.dbf")},
        &exitCode);
    // On failure the program's output is kept behind a prefix, so a mismatch shows why.
    return exitCode == 0 ? output : "python3-dbf failed: " + output;
}

// Each expected line holds id, time 1000 * i, EntPartId 0, partner i, the details and the deleted
// flag. Only the third record has the flag set.
std::string ExpectedArchivedRows(const std::vector<int>& ids) {
    std::string expected;
    for (int i = 1; i <= 3; ++i) {
        expected += std::to_string(ids[i - 1]) + " " + std::to_string(1000 * i) + " 0 " + std::to_string(i) +
                    " record " + std::to_string(i) + (i == 3 ? " True\n" : " False\n");
    }
    return expected;
}

// Converts the folder's old audit file with the archive time fixed.
void OpenOldAudit(TempFolder& folder) {
    // The injected clock makes the archive suffix predictable for ArchivedAuditRows.
    CodeBaseTableFactory factory(folder.Path().string());
    // 2026-12-13 23:59:58 UTC
    ManagementAuditPersistencyCodeBase audit(factory, [] { return UnixTime::FromSeconds(1797206398); });
    audit.Open(nullptr);
    // After conversion the live table holds no records, since the old ones went to the archive.
    EXPECT_TRUE(Drain(*audit.EnumerateAllAuditActions()).empty());
}

class AuditConversionTest : public ::testing::TestWithParam<int> {};

// Every version ends as a fresh table with the same fingerprint as in the day-mark test. Versions
// 1 and 2 get Ids 1 to 3 assigned, and version 3 keeps 10, 20 and 30.
TEST_P(AuditConversionTest, EveryOlderVersionEndsArchivedAndTheTableStartsEmpty) {
    TempFolder folder;
    WriteOldAudit(folder.Path().string(), GetParam());
    OpenOldAudit(folder);
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "audit"), "19E937B40D1EE021905D");
    // The archive holds the version-3 records, the deleted one still
    // marked; Ids 1..n where the conversion numbered them.
    EXPECT_EQ(ArchivedAuditRows(folder),
              ExpectedArchivedRows(GetParam() == 3 ? std::vector<int>{10, 20, 30} : std::vector<int>{1, 2, 3}));
}

// Two conversions in one process both assign Ids from 1, so the numbering does not carry over from
// one conversion to the next.
TEST(AuditNumberingTest, EveryConversionNumbersFromOne) {
    for (int round = 0; round < 2; ++round) {
        TempFolder folder;
        WriteOldAudit(folder.Path().string(), 2);
        OpenOldAudit(folder);
        EXPECT_EQ(ArchivedAuditRows(folder), ExpectedArchivedRows({1, 2, 3})) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, AuditConversionTest, ::testing::Values(1, 2, 3));

// A directory already at the memo's archive name makes archiving fail. Open must then fail with
// the old data and memo bytes unchanged, no data archive and the version 3 fingerprint.
TEST(AuditArchiveFailureTest, AFailedArchiveFailsOpenAndLeavesTheOldFilesWhole) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    WriteOldAudit(path, 3);
    const auto dataBefore = FileBytes(folder.File("audit.d"));
    const auto memoBefore = FileBytes(folder.File("audit.e"));
    // Something in the way of the memo file's archive name.
    std::filesystem::create_directories(folder.File("audit.e.20261213-235958") + "/busy");
    CodeBaseTableFactory factory(path);
    ManagementAuditPersistencyCodeBase audit(factory, [] { return UnixTime::FromSeconds(1797206398); });
    EXPECT_NE(CatchFailure([&] { audit.Open(nullptr); }, true).message, "");
    EXPECT_EQ(FileBytes(folder.File("audit.d")), dataBefore);
    EXPECT_EQ(FileBytes(folder.File("audit.e")), memoBefore);
    EXPECT_FALSE(std::filesystem::exists(folder.File("audit.d.20261213-235958")));
    EXPECT_EQ(FileFingerprint(path, "audit"), "6DAD1F9707F347352F80");
}

// A structure matching no known version makes Open fail with code 502, and the data file is left
// byte for byte as it was.
TEST(AuditArchiveFailureTest, AnUnknownStructureIsRefusedUntouched) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const auto strange = MakeStructure({{"Timestamp", FieldInfo::Int32}, {"Other", FieldInfo::Int32}});
    WithTable(path, "audit", strange.get(), [](CodeBaseTable&) {});
    const auto before = FileBytes(folder.File("audit.d"));
    CodeBaseTableFactory factory(path);
    ManagementAuditPersistencyCodeBase audit(factory);
    EXPECT_EQ(CatchFailure([&] { audit.Open(nullptr); }, true).code, 502);
    EXPECT_EQ(FileBytes(folder.File("audit.d")), before);
}

}  // namespace

// "partner" files of the fourteen older structures converted on Open.
#include <gtest/gtest.h>

#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Short builders for the three field kinds the layouts use: Int32, Character with a width, and
// Memo.
FieldInfo PI(const char* name) { return FieldInfo(name, FieldInfo::Int32); }
FieldInfo PC(const char* name, int32_t width) { return FieldInfo(name, FieldInfo::Character, width); }
FieldInfo PM(const char* name) { return FieldInfo(name, FieldInfo::Memo); }

using Fields = std::vector<FieldInfo>;

// Takes the list by value and removes every field with each given name; a name that is not present
// changes nothing, so each layout derives from the next newer one without altering it.
Fields Without(Fields fields, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const FieldInfo& f) { return f.Name == name; }),
                     fields.end());
    }
    return fields;
}

// Swaps every field with the given name for the new one in the same position, which changes a type
// or width without moving the field.
Fields Replace(Fields fields, const char* name, const FieldInfo& by) {
    for (FieldInfo& field : fields) {
        if (field.Name == name) field = by;
    }
    return fields;
}

// The newest flat layout, one record per partner with all address and company texts as columns; v0
// to v7 are derived from it by removal and replacement.
Fields PartnerVersion8() {
    return {PI("Id"),         PI("ParentId"),   PC("Name", 72),      PI("Level"),        PI("Privilege"),
            PI("ChSvcTypes"), PI("SvcType"),    PI("State"),         PI("Weight"),       PI("Discount"),
            PI("LocationId"), PI("PrvtFlags"),  PI("Flags"),         PM("MaxPkgVer"),    PC("ExtCode", 102),
            PC("PACountry", 102), PC("PAState", 42), PC("PADistr", 42), PM("PACity"),    PC("PAZip", 22),
            PM("PAAddr"),     PM("PhNum"),      PC("FxNum", 32),     PM("WebAddr"),      PM("LglComNam"),
            PM("CocNum"),     PM("VatNum"),     PM("BankAccNum"),    PI("BilContId"),    PM("Comment"),
            PI("ContrDocId"), PI("ContrAccTm"), PI("TriRegTm"),      PI("TriExpTm"),     FieldInfo("MinBilAmnt", FieldInfo::Int64),
            PI("PayDays"),    PC("MailFrom", 102), PI("RegionId"),   PI("RespUserId"),   PI("GrPlainsId"),
            PC("AdvCode", 52), PC("LocCode", 52), PI("ChanPtnId"),   PC("SrchTerm", 258)};
}

// The first versioned layout: each record carries Actual, Timestamp, ModUserId and PartnerId, and
// most company texts are gone from the columns, leaving a MemoId.
Fields PartnerVersion9() {
    return {PI("Id"),        FieldInfo("Actual", FieldInfo::Numeric, 1), PI("Timestamp"), PI("ModUserId"),
            PI("PartnerId"), PI("ParentId"),   PC("Name", 72),  PI("Level"),     PI("Privilege"), PI("ChSvcTypes"),
            PI("SvcType"),   PI("State"),      PI("Weight"),    PI("Discount"),  PI("LocationId"), PI("PrvtFlags"),
            PI("Flags"),     PC("PACountry", 4), PI("BilContId"), PI("TriRegTm"), PI("TriExpTm"),
            FieldInfo("MinBilAmnt", FieldInfo::Int64), PI("PayDays"), PI("RegionId"), PI("RespUserId"),
            PI("GrPlainsId"), PC("AdvCode", 10), PC("LocCode", 10), PI("ChanPtnId"), PI("MemoId")};
}

// Oldest first, each with the fingerprint the history registers it under.
std::vector<std::pair<Fields, std::string>> PartnerVersions() {
    // Traced, v3 is v4 with PrvtFlags replaced in place by PriceLstId, and v1 narrows ExtCode from
    // 102 to 22 characters.
    const Fields v8 = PartnerVersion8();
    const Fields v7 = Without(v8, {"ChanPtnId", "SrchTerm"});
    const Fields v6 = Without(v7, {"AdvCode", "LocCode"});
    const Fields v5 = Without(v6, {"GrPlainsId"});
    const Fields v4 = Without(v5, {"RegionId", "RespUserId"});
    const Fields v3 = Replace(v4, "PrvtFlags", PI("PriceLstId"));
    const Fields v2 = Without(v3, {"TriRegTm"});
    const Fields v1 = Replace(v2, "ExtCode", PC("ExtCode", 22));
    const Fields v0 = Without(v1, {"MailFrom"});
    const Fields v9 = PartnerVersion9();
    Fields v10 = Without(v9, {"Level"});
    // Level is taken out of the list and put back at index 6, just ahead of Name instead of after
    // it.
    v10.insert(v10.begin() + 6, PI("Level"));
    Fields v11 = v10;
    v11.push_back(PI("MailingOpt"));
    const Fields v12 = Replace(v11, "Name", PC("Name", 102));
    Fields v13 = v12;
    v13.push_back(PI("CreationTm"));
    return {{v0, "8530314EA7F1C34D2AF1"},  {v1, "73F7926C2B1BD58059DD"},  {v2, "ACBFB53469280F8EB471"},
            {v3, "53DB047DD2CFAAA05F82"},  {v4, "BBF27713831FB57F60B3"},  {v5, "89ECF0B7015F1FDBC8A1"},
            {v6, "FBB3174CFA4C59E1550C"},  {v7, "BC400D9BBB89353383BB"},  {v8, "949812E5E3761E02F7EF"},
            {v9, "B8216550331FC622B4C2"},  {v10, "7CFEA25A40B585876DF9"}, {v11, "86F703BDFD8D0AB5CA02"},
            {v12, "408D44333C82480E7702"}, {v13, "0B516A180E37CB10ED27"}};
}

// Each derived list must give the fingerprint the store registers for that structure, or the
// conversion tests below would start from an unrecognized file.
TEST(PartnerHistoryTest, EveryOlderStructureHasItsRegisteredFingerprint) {
    for (const auto& [fields, fingerprint] : PartnerVersions()) {
        EXPECT_EQ(ComputeTableFingerprint(*MakeStructure(fields)), fingerprint);
    }
}

// With partnerId left at 0 the record is flat and id is its Id; a non-zero partnerId makes it a
// versioned row, written with Id set to timestamp; the aggregate order is id, level, state,
// country, deleted, partnerId, timestamp, actual.
struct OldPartner {
    int32_t id;
    int32_t level;
    int32_t state;
    std::string country;
    bool deleted = false;
    int32_t partnerId = 0;  // versioned layouts
    int32_t timestamp = 0;
    int32_t actual = 1;
};

// Writes the fields the structure has; the others do not exist.
void AppendOldPartner(CodeBaseTable& table, const OldPartner& p) {
    // The structure is read from the open table, so one writer serves every layout and each setter
    // below skips fields the layout lacks.
    const std::unique_ptr<TableStructure> structure = table.ReadStructure();
    auto append = table.Append(TableEditOptions{});
    // Every character field is first written as empty text, so the ones this writer never names
    // are not left unset.
    for (const FieldInfo& field : structure->GetFields()) {
        if (field.Type == FieldInfo::Character) table.SetString(field.Position, "");
    }
    const auto set = [&](const char* name, int32_t value) {
        if (structure->FindField(name)) table.SetInt32(name, value);
    };
    // The same name can be a memo in one layout and a character column in another, so the setter
    // picks by the field's type in this layout.
    const auto text = [&](const char* name, const std::string& value) {
        const FieldInfo* field = structure->FindField(name);
        if (field == nullptr) return;
        if (field->Type == FieldInfo::Memo) {
            table.SetMemoValue(name, value);
        } else {
            table.SetString(name, value);
        }
    };
    set("Id", p.partnerId != 0 ? p.timestamp : p.id);
    set("PartnerId", p.partnerId);
    set("Actual", p.actual);
    set("Timestamp", p.timestamp);
    set("ParentId", 1);
    // Versioned rows are named after the partner id, flat ones after their own id.
    text("Name", "partner " + std::to_string(p.partnerId != 0 ? p.partnerId : p.id));
    set("Level", p.level);
    set("State", p.state);
    text("PACountry", p.country);
    text("CocNum", "KVK-" + std::to_string(p.id));
    text("PACity", "Utrecht");
    text("ExtCode", "EXT");
    text("MailFrom", "mail@x");
    set("TriRegTm", 1000 + p.id);
    append->Commit();
    // The record is committed first and then deleted, so a deleted partner is still a full record
    // of its layout.
    if (p.deleted) table.DeleteRecord();
}

class PartnerConversionTest : public FolderFixture {
protected:
    std::string Folder() const { return m_folder.Path().string(); }
    void WriteOldPartners(const Fields& fields, const std::vector<OldPartner>& partners) {
        const auto structure = MakeStructure(fields);
        WithTable(Folder(), "partner", structure.get(), [&](CodeBaseTable& table) {
            for (const OldPartner& p : partners) AppendOldPartner(table, p);
        });
    }
    // Writes the current partner_state_change structure with ids from 1 in list order; each entry
    // is time, partner id, new state.
    void WriteStateChanges(const std::vector<std::array<int32_t, 3>>& changes) {  // time, partner, new state
        WithTable(Folder(), "partner_state_change", &PartnerStateChangeTableStructure(), [&](CodeBaseTable& table) {
            int32_t id = 0;
            for (const auto& [time, partner, state] : changes) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("Id", ++id);
                table.SetInt32("Timestamp", time);
                table.SetInt32("PartnerId", partner);
                table.SetInt32("NewState", state);
                append->Commit();
            }
        });
    }
    // Opens a fresh store on the fixture's factory, so any conversion runs here, and returns every
    // raw record, superseded versions included.
    std::vector<PartnerRecordCodeBase> Records() {
        PartnerPersistencyCodeBase partners(m_factory);
        partners.Open(nullptr);
        auto records = partners.EnumeratePartnerRecords();
        return Drain(*records);
    }
};

// Partners 1, 2 and 3 in the oldest layout, the third deleted; after all steps a country name
// becomes a code and an unknown one becomes empty, missing texts read as empty, each partner gets
// its own 36-character Uid, and level 6 of the deleted partner reads as 7 in its latest version.
TEST_F(PartnerConversionTest, TheOldestStructurePassesAllFourteenSteps) {
    WriteOldPartners(PartnerVersions()[0].first, {{1, 2, 2, "Netherlands"},
                                                  {2, 1, 4, "Atlantis"},
                                                  {3, 6, 2, "NL", true}});
    {
        PartnerPersistencyCodeBase partners(m_factory);
        partners.Open(nullptr);
        const PartnerInfo first = partners.GetPartnerInfoById(1);
        EXPECT_EQ(first.Level.Value(), 3);  // Distributor moved from 2 to 3
        EXPECT_EQ(first.Company.PostAddress.Country.Value(), "NL");
        EXPECT_EQ(first.Company.ChamberOfCommerceNumber.Value(), "KVK-1");
        EXPECT_EQ(first.Company.PostAddress.City.Value(), "Utrecht");
        EXPECT_EQ(first.ExternalCode.Value(), "EXT");
        EXPECT_EQ(first.MailFrom.Value(), "");  // the oldest structure has none
        EXPECT_EQ(first.CreationTime.Value().Seconds(), 0);  // its TriRegTm did not exist
        EXPECT_EQ(first.Uid.Value().size(), 36u);
        EXPECT_EQ(first.TakeoverGuid.Value(), "");
        const PartnerInfo second = partners.GetPartnerInfoById(2);
        EXPECT_EQ(second.Level.Value(), 1);
        EXPECT_EQ(second.Company.PostAddress.Country.Value(), "");  // no such country
        EXPECT_NE(second.Uid.Value(), first.Uid.Value());
        // The deleted record became a superseded version.
        EXPECT_EQ(CatchFailure([&] { partners.GetPartnerInfoById(3); }).code, 1802);
        OptionalValue<UnixTime> since;
        EXPECT_EQ(partners.GetLatestPartnerVersion(3, since).Level.Value(), 7);
    }
    // The check runs after the store has gone out of scope, on the file as converted.
    EXPECT_EQ(FileFingerprint(Folder(), "partner"), "0386C282AA59E6686605");
}

// Changes at times 10 and 20 for partner 5 give a superseded version with state 4 and a current
// one; for partner 6 the current version keeps the record's state 5 although its last change says
// 2; the change for partner 9, who has no record, is dropped.
TEST_F(PartnerConversionTest, StateChangesOfTheFlatLayoutBecomeVersions) {
    WriteOldPartners(PartnerVersion8(), {{5, 1, 2, "NL"}, {6, 1, 5, "NL"}, {7, 1, 1, "NL", true}, {8, 1, 3, "NL"}});
    WriteStateChanges({{10, 5, 4}, {20, 5, 2}, {10, 6, 4}, {20, 6, 2}, {15, 7, 4}, {12, 9, 2}});
    const std::vector<PartnerRecordCodeBase> records = Records();
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> versions;  // partner -> (actual, state)
    std::map<int32_t, std::vector<int64_t>> times;
    for (const PartnerRecordCodeBase& r : records) {
        versions[r.PartnerId].emplace_back(r.Actual, r.State);
        times[r.PartnerId].push_back(r.Timestamp);
    }
    using V = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(versions[5], (V{{0, 4}, {1, 2}}));
    EXPECT_EQ(versions[6], (V{{0, 4}, {1, 5}}));  // the record's own state wins
    EXPECT_EQ(versions[7].size(), 2u);            // its change, then its removal
    EXPECT_EQ(versions[7][0].first, 0);
    EXPECT_EQ(versions[7][1].first, 0);
    // The removal version of the deleted partner is stamped with the time of conversion, hence
    // only a lower bound is checked.
    EXPECT_GT(times[7][1], 1000000000);  // removed "now"
    EXPECT_EQ(versions[8], (V{{1, 3}}));
    EXPECT_EQ(times[8], (std::vector<int64_t>{1008}));  // its TriRegTm
    EXPECT_EQ(versions.count(9), 0u);                   // no such partner: skipped
    // One memo per partner, shared by its versions; the creation time is
    // that of the first version.
    for (const PartnerRecordCodeBase& r : records) {
        // The memo holds the chamber of commerce number under the key cocN, one memo per partner.
        EXPECT_NE(r.Memo.find("\"cocN\":\"KVK-" + std::to_string(r.PartnerId) + "\""), std::string::npos) << r.Memo;
        EXPECT_EQ(r.CreationTime.Seconds(), times[r.PartnerId].front());
    }
}

// Partner 5 has three versions written with timestamps 100, 200 and 150, only the last actual; all
// three get creation time 100, the earliest and first written, and share one Uid, while partner 6
// gets its own.
TEST_F(PartnerConversionTest, CreationTimeIsThePartnersFirstAndUidsArePerPartner) {
    const Fields v12 = PartnerVersions()[12].first;
    WriteOldPartners(v12, {{0, 1, 2, "NL", false, 5, 100, 0},
                           {0, 1, 2, "NL", false, 5, 200, 0},
                           {0, 1, 2, "NL", false, 5, 150, 1},
                           {0, 1, 2, "NL", false, 6, 300, 1}});
    const std::vector<PartnerRecordCodeBase> records = Records();
    ASSERT_EQ(records.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].CreationTime.Seconds(), 100);
        EXPECT_EQ(records[i].Uid, records[0].Uid);
    }
    EXPECT_EQ(records[3].CreationTime.Seconds(), 300);
    EXPECT_NE(records[3].Uid, records[0].Uid);
}

// A structure matching no registered fingerprint makes Open fail with 502, and the file's bytes
// are compared before and after to show it was not touched.
TEST_F(PartnerConversionTest, AnUnknownStructureFailsAndLeavesTheFileAlone) {
    WriteOldPartners({PI("Id"), PC("Name", 30)}, {{1, 1, 1, ""}});
    const auto before = FileBytes(TablePath("partner"));
    PartnerPersistencyCodeBase partners(m_factory);
    const Failure failure = CatchFailure([&] { partners.Open(nullptr); });
    EXPECT_EQ(failure.code, 502);
    EXPECT_NE(failure.message.find("\"partner\" table structure cannot be recognized."), std::string::npos);
    EXPECT_EQ(FileBytes(TablePath("partner")), before);
}

// Converter state lives for one run: a history converting two files in a
// row starts afresh for the second.
TEST(ConverterRunTest, StateStartsAfreshForEveryConversionRun) {
    // next counts records within one run; the same converter object serves both rounds, so the
    // second round reads 1 and 2 only if BeginRun resets it at the start of each conversion.
    struct Numbering : IRecordConverter {
        int next = 0;
        void BeginRun() override { next = 0; }
        void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override {
            to.CopyField(from, "Id");
            to.SetInt32("Seq", ++next);
        }
    };
    const auto old = MakeStructure({PI("Id")});
    const auto current = MakeStructure({PI("Id"), PI("Seq")});
    TableStructureHistory history;
    // The history knows the old fingerprint, the converter that turns it into the current layout,
    // and the field change that adds Seq.
    history.AddVersion(std::make_shared<Numbering>(), ComputeTableFingerprint(*old));
    history.AddFieldChange(std::nullopt, PI("Seq"), ComputeTableFingerprint(*old), "");
    for (int round = 0; round < 2; ++round) {
        TempFolder folder;
        WithTable(folder.Path().string(), "t", old.get(), [](CodeBaseTable& table) {
            for (int32_t id : {7, 8}) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("Id", id);
                append->Commit();
            }
        });
        auto environment = CreateCodeBaseEnvironment(Fraction(1048576, 1));
        {
            // The lock is held only inside the block, so it is released before the environment is
            // destroyed.
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            CodeBaseTableFactory factory(folder.Path().string());
            auto table = factory.CreateTable(*environment, "t");
            table->OpenTable(*current, history);
            // The converter numbers records in file order, so record 1 gets Seq 1 and record 2
            // gets Seq 2.
            table->Go(1);
            EXPECT_EQ(table->GetInt32("Seq"), 1) << "round " << round;
            table->Go(2);
            EXPECT_EQ(table->GetInt32("Seq"), 2) << "round " << round;
        }
        DestroyCodeBaseEnvironment(environment);
    }
}

}  // namespace

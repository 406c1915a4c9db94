// The fourteen older structures of "partner" and their converters.
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "codebase/SearchKey.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/TimeAndQuoting.h"
#include "model/Countries.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

using Names = std::vector<const char*>;

// Field definitions used to describe the history steps. Text fields take a width, and integer and
// memo fields take none.
FieldInfo PartnerHistoryInt(const char* name) { return FieldInfo(name, FieldInfo::Int32); }
FieldInfo PartnerHistoryText(const char* name, int32_t width) { return FieldInfo(name, FieldInfo::Character, width); }
FieldInfo PartnerHistoryMemo(const char* name) { return FieldInfo(name, FieldInfo::Memo); }

// Steps 1-8 carry the chamber-of-commerce number as the memo it is in
// those structures (copying it as a fixed field would copy a block number
// of the old memo file into the new one).
const Names kPartnerOldMemos = {"MaxPkgVer", "PACity", "PAAddr",     "PhNum",   "WebAddr",
                                "LglComNam", "VatNum", "BankAccNum", "Comment", "CocNum"};
// The fixed-size fields that the first step copies unchanged. Later copy lists are derived from
// this one.
const Names kPartnerStep1Copied = {"Id",        "ParentId",  "Name",       "Level",      "Privilege", "ChSvcTypes",
                                   "SvcType",   "State",     "Weight",     "Discount",   "LocationId", "PriceLstId",
                                   "Flags",     "ExtCode",   "PACountry",  "PAState",    "PADistr",   "PAZip",
                                   "FxNum",     "BilContId", "ContrDocId", "ContrAccTm", "TriExpTm",  "MinBilAmnt",
                                   "PayDays"};

// Names are compared by content, not by pointer, because the literals come from different arrays.
// Removal happens before addition, and added names go to the end. For example, removing
// {"ExtCode"} and adding {"MailFrom"} gives the first list without ExtCode and with MailFrom last.
Names PartnerCopyList(Names base, const Names& add, const Names& remove = {}) {
    for (const char* name : remove) {
        base.erase(std::remove_if(base.begin(), base.end(), [&](const char* n) { return std::string(n) == name; }),
                   base.end());
    }
    base.insert(base.end(), add.begin(), add.end());
    return base;
}

// Fixed fields and memo fields are copied by separate calls, because memo contents live outside
// the record.
void CopyPartnerFields(ICodeBaseTable& from, ICodeBaseTable& to, const Names& fixed, const Names& memos) {
    for (const char* name : fixed) {
        to.CopyField(from, name);
    }
    for (const char* name : memos) {
        to.CopyMemoField(from, name);
    }
}

// A per-record converter with state kept for one conversion run.
class PartnerStepConverter : public IRecordConverter {
public:
    using Step = std::function<void(ICodeBaseTable&, ICodeBaseTable&)>;
    // begin is optional. When it is empty, BeginRun does nothing, and steps without per-run state
    // pass nothing.
    PartnerStepConverter(Step convert, std::function<void()> begin = {})
        : m_convert(std::move(convert)), m_begin(std::move(begin)) {}
    // Lets a step clear state it keeps across records, such as the per-partner maps below, before
    // each conversion run.
    void BeginRun() override {
        if (m_begin) m_begin();
    }
    void Convert(ICodeBaseTable& from, ICodeBaseTable& to) override { m_convert(from, to); }

private:
    Step m_convert;
    std::function<void()> m_begin;
};

// --- Step 9: the flat layout and its state changes become versions ----------

class PartnerVersioningConverter : public IRecordConverter {
public:
    // Only a reference to partners is kept, so that object must outlive the converter. Its memo
    // store and state-change table are used in Convert.
    explicit PartnerVersioningConverter(PartnerPersistencyCodeBaseToBeInherited& partners) : m_partners(partners) {}

    void Convert(ICodeBaseTable& old, ICodeBaseTable& versions) override;

private:
    // Per-partner bookkeeping while state changes are replayed. All versions of one partner share
    // memoId, so the memo is written once.
    struct PartnerVersions {
        int32_t memoId = 0;
        // After the replay this names the partner's newest version, which the final pass either
        // promotes to current or leaves as superseded.
        uint32_t lastVersion = 0;  // record number in the new table
    };

    static PartnerInfo ReadOldPartner(const ICodeBaseTable& old);
    void AppendVersion(ICodeBaseTable& versions, const PartnerInfo& partner, int32_t actual, int64_t timestamp,
                       int32_t memoId);

    PartnerPersistencyCodeBaseToBeInherited& m_partners;
    // Used in AppendVersion to turn a country name into a code that fits the narrower PACountry
    // field.
    RegionTable m_countries;
};

// Text fields may be fixed or memo depending on the structure step, so the field's type picks the
// reader. A field that is not in the structure gives an empty string instead of failing.
std::string OldPartnerText(const ICodeBaseTable& old, const TableStructure& structure, const char* name) {
    const FieldInfo* field = structure.FindField(name);
    if (field == nullptr) {
        return {};  // e.g. takeoverGuid, which no older structure has
    }
    return field->Type == FieldInfo::Memo ? old.GetMemoValue(field->Position) : old.GetString(field->Position);
}

// The structure is read again for every record. Text members go through OldPartnerText so they
// tolerate missing fields, while numbers are read by name with GetInt32.
PartnerInfo PartnerVersioningConverter::ReadOldPartner(const ICodeBaseTable& old) {
    const std::unique_ptr<TableStructure> structure = old.ReadStructure();
    const auto text = [&](const char* name) { return OldPartnerText(old, *structure, name); };
    const auto number = [&](const char* name) { return old.GetInt32(name); };
    PartnerInfo p;
    p.Id = number("Id");
    p.ParentId = number("ParentId");
    p.Name = NameText(OptionalNonEmptyString(old.GetString("Name")));
    p.Level = static_cast<PartnerLevel::Enum>(number("Level"));
    p.Privilege = static_cast<PartnerPrivilege::Enum>(number("Privilege"));
    p.ServiceType = static_cast<PartnerServiceType::Enum>(number("SvcType"));
    p.State = static_cast<PartnerState::Enum>(number("State"));
    p.Weight = static_cast<PartnerWeight::Enum>(number("Weight"));
    p.Discount = number("Discount");
    p.LocationId = number("LocationId");
    p.ChildServiceTypes = PartnerServiceTypeSet::FromRaw(static_cast<uint32_t>(number("ChSvcTypes")) & 0xF);
    p.PrivateFlags = PartnerPrivateFlagSet::FromRaw(static_cast<uint32_t>(number("PrvtFlags")) & 0x1F);
    p.Flags = PartnerFlagSet::FromRaw(static_cast<uint32_t>(number("Flags")) & 0x1F);
    // An empty maximum version leaves the member absent rather than present and empty.
    const std::string maxVersion = text("MaxPkgVer");
    if (!maxVersion.empty()) {
        p.UpdatePackagesMaxAllowedVersion = maxVersion;
    }
    p.ExternalCode = text("ExtCode");
    PostAddressInfo& address = p.Company.PostAddress;
    address.Country = text("PACountry");
    address.State = text("PAState");
    address.District = text("PADistr");
    address.City = text("PACity");
    address.ZipCode = text("PAZip");
    address.Address = text("PAAddr");
    p.Company.PhoneNumber = text("PhNum");
    p.Company.FaxNumber = text("FxNum");
    p.Company.WebsiteAddress = text("WebAddr");
    p.Company.LegalCompanyName = text("LglComNam");
    p.Company.ChamberOfCommerceNumber = text("CocNum");
    p.Company.VatNumber = text("VatNum");
    p.Company.BankAccountNumber = text("BankAccNum");
    p.Company.BillingContactPersonId = number("BilContId");
    // Trial times are 32-bit in the old table and are widened here. AppendVersion narrows them
    // back.
    p.TrialRegistrationTime = static_cast<int64_t>(number("TriRegTm"));
    p.TrialExpirationTime = static_cast<int64_t>(number("TriExpTm"));
    p.MinimalBillAmount = old.GetInt64("MinBilAmnt");
    p.PaymentDays = number("PayDays");
    p.MailFrom = text("MailFrom");
    AdvancedPartnerPropertiesInfo advanced;
    advanced.RegionId = number("RegionId");
    advanced.ResponsibleUserId = number("RespUserId");
    p.AdvancedPartnerProperties = advanced;
    p.ExternalPartnerProperties.GreatPlainsId = number("GrPlainsId");
    p.ExternalPartnerProperties.AdvCode = text("AdvCode");
    p.ExternalPartnerProperties.LocCode = text("LocCode");
    p.ExternalPartnerProperties.ChannelPartnerId = number("ChanPtnId");
    p.ExternalPartnerProperties.SearchTerm = text("SrchTerm");
    p.TakeoverGuid = text("takeoverGuid");
    return p;
}

// Appends one version record and fills every column of the versioned layout from p. The id comes
// from GetNextId on the same table, so ids keep rising across the whole run. Nothing is stored
// until Commit at the end.
void PartnerVersioningConverter::AppendVersion(ICodeBaseTable& versions, const PartnerInfo& p, int32_t actual,
                                               int64_t timestamp, int32_t memoId) {
    const int32_t id = versions.GetNextId("Id");
    auto append = versions.Append(TableEditOptions{id, false});
    StartWithEmptyTexts(versions, *versions.ReadStructure());
    versions.SetInt32("Id", id);
    versions.SetInt32("Actual", actual);
    SetInt32Time(versions, versions.GetFieldPosition("Timestamp"), timestamp);
    // Every converted version is written with ModUserId 0.
    versions.SetInt32("ModUserId", 0);
    versions.SetInt32("PartnerId", p.Id.Value());
    versions.SetInt32("ParentId", p.ParentId.Value());
    versions.SetString("Name", GetText(p.Name));
    versions.SetInt32("Level", p.Level.Value());
    versions.SetInt32("Privilege", p.Privilege.Value());
    versions.SetInt32("ChSvcTypes", static_cast<int32_t>(p.ChildServiceTypes.Value().ToRaw()));
    versions.SetInt32("SvcType", p.ServiceType.Value());
    versions.SetInt32("State", p.State.Value());
    versions.SetInt32("Weight", p.Weight.Value());
    versions.SetInt32("Discount", p.Discount.Value());
    versions.SetInt32("LocationId", p.LocationId.Value());
    versions.SetInt32("PrvtFlags", static_cast<int32_t>(p.PrivateFlags.Value().ToRaw()));
    versions.SetInt32("Flags", static_cast<int32_t>(p.Flags.Value().ToRaw()));
    // A value longer than two characters is taken as a country name and replaced by its code, or
    // by the empty string when the name is not found. Values of two characters or fewer are kept
    // as they are. For example, "DE" stays "DE".
    std::string country = p.Company.PostAddress.Country.Value();
    if (country.size() > 2) {
        RegionEntry entry;
        country = m_countries.FindCountryByName(country, entry) ? entry.Code.Get() : std::string();
    }
    versions.SetString("PACountry", country);
    versions.SetInt32("BilContId", p.Company.BillingContactPersonId.Value());
    versions.SetInt32("TriRegTm", static_cast<int32_t>(p.TrialRegistrationTime.Value()));
    versions.SetInt32("TriExpTm", static_cast<int32_t>(p.TrialExpirationTime.Value()));
    versions.SetInt64("MinBilAmnt", p.MinimalBillAmount.Value());
    versions.SetInt32("PayDays", p.PaymentDays.Value());
    versions.SetInt32("RegionId", p.AdvancedPartnerProperties.Value().RegionId.Value());
    versions.SetInt32("RespUserId", p.AdvancedPartnerProperties.Value().ResponsibleUserId.Value());
    versions.SetInt32("GrPlainsId", p.ExternalPartnerProperties.GreatPlainsId.Value());
    versions.SetString("AdvCode", p.ExternalPartnerProperties.AdvCode.Value());
    versions.SetString("LocCode", p.ExternalPartnerProperties.LocCode.Value());
    versions.SetInt32("ChanPtnId", p.ExternalPartnerProperties.ChannelPartnerId.Value());
    versions.SetInt32("MemoId", memoId);
    append->Commit();
}

// Works in three passes. First it maps each old Id to its record number. Then it replays the
// state-change table in time order and appends one superseded version per change. Finally it walks
// the old table again: partners without changes get a single version, and partners with changes
// get their newest version promoted or a final superseded one. Changes timestamped after now are
// not replayed.
void PartnerVersioningConverter::Convert(ICodeBaseTable& old, ICodeBaseTable& versions) {
    const int64_t now = GetCurrentUnixTime().Seconds();
    PartnerMemoStore& memo = m_partners.MemoStore();
    std::map<int32_t, uint32_t> recordOfId;
    old.SelectTag("");
    for (bool more = old.Top(); more; more = old.Skip(1)) {
        // emplace keeps the first record number when an Id occurs more than once.
        recordOfId.emplace(old.GetInt32("Id"), old.RecNo());
    }
    std::map<int32_t, PartnerVersions> changed;
    CodeBaseTable& stateChanges = m_partners.StateChangeTable();
    stateChanges.SelectTag("Time_tag");
    SearchKey start = MakeIntegerSearchKey(stateChanges, 0);
    // Seeking key 0 on Time_tag starts at the earliest change. If nothing is found, the replay is
    // skipped and every partner takes the no-change path.
    if (stateChanges.Seek(start) != CodeBaseSeekNotFound) {
        do {
            const int64_t timestamp = stateChanges.GetInt32("Timestamp");
            if (timestamp > now) {
                break;
            }
            const int32_t partnerId = stateChanges.GetInt32("PartnerId");
            const int32_t newState = stateChanges.GetInt32("NewState");
            const auto record = recordOfId.find(partnerId);
            if (record == recordOfId.end()) {
                LogRecordStart(LogLevel::Log) << "Database is inconsistent: partner #" << partnerId
                                              << " found in partner_state_change table, but not found in partner table.";
                // Inside do-while, continue jumps to the loop condition, so Skip(1) still moves
                // past the orphan change.
                continue;
            }
            old.Go(record->second);
            PartnerInfo partner = ReadOldPartner(old);
            // first is true only on a partner's first change, so its memo is written once and
            // shared by all of its versions.
            const auto [entry, first] = changed.try_emplace(partnerId);
            if (first) {
                entry->second.memoId = memo.WriteMemo(partner, false, false);
            }
            // Only State comes from the change. Every other member comes from the partner's
            // current old row, so each replayed version carries today's values apart from State.
            partner.State = static_cast<PartnerState::Enum>(newState);
            AppendVersion(versions, partner, PartnerVersionState::Superseded, timestamp, entry->second.memoId);
            entry->second.lastVersion = versions.RecNo();
        } while (stateChanges.Skip(1));
    }
    old.SelectTag("");
    for (bool more = old.Top(); more; more = old.Skip(1)) {
        const PartnerInfo partner = ReadOldPartner(old);
        const bool deleted = old.IsDeleted();
        const auto entry = changed.find(partner.Id.Value());
        if (entry == changed.end()) {
            const int32_t memoId = memo.WriteMemo(partner, false, false);
            // A partner with no recorded changes gets one version stamped with its trial
            // registration time. It is superseded if the old record is deleted and current
            // otherwise.
            AppendVersion(versions, partner, deleted ? PartnerVersionState::Superseded : PartnerVersionState::Current,
                          partner.TrialRegistrationTime.Value(), memoId);
        } else if (deleted) {
            // A deleted partner with changes keeps all replayed versions superseded and gets one
            // more superseded version stamped now, with its current values.
            AppendVersion(versions, partner, PartnerVersionState::Superseded, now, entry->second.memoId);
        } else {
            // For a live partner the newest replayed version becomes current, and its State is
            // brought in line with the old row when the last change differs from it.
            versions.Go(entry->second.lastVersion);
            auto modify = versions.Modify(TableEditOptions{});
            versions.SetInt32("Actual", PartnerVersionState::Current);
            if (versions.GetInt32("State") != partner.State.Value()) {
                versions.SetInt32("State", partner.State.Value());
            }
            modify->Commit();
        }
    }
}

// --- Registration -------------------------------------------------------------

void AddPartnerStep(TableStructureHistory& history, const std::string& fingerprint, const Names& copied,
                    const Names& memos, std::function<void(ICodeBaseTable&, ICodeBaseTable&)> extra,
                    std::function<void()> begin = {}) {
    // The copy lists are captured by value because the lambda outlives the caller's locals. Fields
    // are copied first and the step's own lambda runs second, so the lambda sets the fields left
    // out of the copy.
    history.AddVersion(std::make_shared<PartnerStepConverter>(
                           [copied, memos, extra](ICodeBaseTable& from, ICodeBaseTable& to) {
                               CopyPartnerFields(from, to, copied, memos);
                               extra(from, to);
                           },
                           std::move(begin)),
                       fingerprint);
}

}  // namespace

// Each step is registered in order, as a converter under its fingerprint followed by its field
// changes under the same fingerprint. Each step's copy list is derived from the one before it.
std::unique_ptr<TableStructureHistory> BuildPartnerTableHistory(PartnerPersistencyCodeBaseToBeInherited& partners) {
    auto history = std::make_unique<TableStructureHistory>();
    TableStructureHistory& h = *history;
    const auto add = [&](const std::string& fingerprint, std::optional<FieldInfo> oldField,
                         std::optional<FieldInfo> newField, const std::string& anchor = "") {
        h.AddFieldChange(std::move(oldField), std::move(newField), fingerprint, anchor);
    };

    const std::string v0 = "8530314EA7F1C34D2AF1";
    // The first step copies the original fields and memos and adds MailFrom, which starts empty.
    AddPartnerStep(h, v0, kPartnerStep1Copied, kPartnerOldMemos,
                   [](ICodeBaseTable&, ICodeBaseTable& to) { to.SetString("MailFrom", ""); });
    add(v0, std::nullopt, PartnerHistoryText("MailFrom", 102));

    // ExtCode is taken out of the plain copy because this step widens it from 22 to 102. The
    // step's own lambda moves its text across instead.
    const Names step2 = PartnerCopyList(kPartnerStep1Copied, {"MailFrom"}, {"ExtCode"});
    const std::string v1 = "73F7926C2B1BD58059DD";
    AddPartnerStep(h, v1, step2, kPartnerOldMemos,
                   [](ICodeBaseTable& from, ICodeBaseTable& to) { to.SetString("ExtCode", from.GetString("ExtCode")); });
    add(v1, PartnerHistoryText("ExtCode", 22), PartnerHistoryText("ExtCode", 102), "PACountry");

    // ExtCode returns to the copy list once both sides have the 102-wide field.
    const Names step3 = PartnerCopyList(step2, {"ExtCode"});
    const std::string v2 = "ACBFB53469280F8EB471";
    AddPartnerStep(h, v2, step3, kPartnerOldMemos,
                   [](ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("TriRegTm", 0); });
    add(v2, std::nullopt, PartnerHistoryInt("TriRegTm"), "TriExpTm");

    // PriceLstId is dropped from the copies because this step replaces it with PrvtFlags, which
    // starts at 0.
    const Names step4 = PartnerCopyList(step3, {"TriRegTm"}, {"PriceLstId"});
    const std::string v3 = "53DB047DD2CFAAA05F82";
    AddPartnerStep(h, v3, step4, kPartnerOldMemos,
                   [](ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("PrvtFlags", 0); });
    add(v3, PartnerHistoryInt("PriceLstId"), PartnerHistoryInt("PrvtFlags"), "Flags");

    // From here each step adds the previous step's new fields to the plain copy and sets its own
    // new fields to 0 or empty.
    const Names step5 = PartnerCopyList(step4, {"PrvtFlags"});
    const std::string v4 = "BBF27713831FB57F60B3";
    AddPartnerStep(h, v4, step5, kPartnerOldMemos, [](ICodeBaseTable&, ICodeBaseTable& to) {
        to.SetInt32("RegionID", 0);
        to.SetInt32("RespUserID", 0);
    });
    add(v4, std::nullopt, PartnerHistoryInt("RegionID"));
    add(v4, std::nullopt, PartnerHistoryInt("RespUserID"));

    const Names step6 = PartnerCopyList(step5, {"RegionID", "RespUserID"});
    const std::string v5 = "89ECF0B7015F1FDBC8A1";
    AddPartnerStep(h, v5, step6, kPartnerOldMemos,
                   [](ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("GrPlainsId", 0); });
    add(v5, std::nullopt, PartnerHistoryInt("GrPlainsId"));

    const Names step7 = PartnerCopyList(step6, {"GrPlainsId"});
    const std::string v6 = "FBB3174CFA4C59E1550C";
    AddPartnerStep(h, v6, step7, kPartnerOldMemos, [](ICodeBaseTable&, ICodeBaseTable& to) {
        to.SetString("AdvCode", "");
        to.SetString("LocCode", "");
    });
    add(v6, std::nullopt, PartnerHistoryText("AdvCode", 52));
    add(v6, std::nullopt, PartnerHistoryText("LocCode", 52));

    const Names step8 = PartnerCopyList(step7, {"AdvCode", "LocCode"});
    const std::string v7 = "BC400D9BBB89353383BB";
    AddPartnerStep(h, v7, step8, kPartnerOldMemos, [](ICodeBaseTable&, ICodeBaseTable& to) {
        to.SetInt32("ChanPtnId", 0);
        to.SetString("SrchTerm", "");
    });
    add(v7, std::nullopt, PartnerHistoryInt("ChanPtnId"));
    add(v7, std::nullopt, PartnerHistoryText("SrchTerm", 258));

    const std::string v8 = "949812E5E3761E02F7EF";
    // Step 9 converts the whole table with PartnerVersioningConverter instead of copying record by
    // record.
    h.AddTableConversionVersion(std::make_shared<PartnerVersioningConverter>(partners), v8);
    for (const char* name : {"Actual", "Timestamp", "ModUserId", "PartnerId"}) {
        // Actual is the one numeric field of width 1, and the other three added fields are Int32.
        add(v8, std::nullopt,
            std::string(name) == "Actual" ? FieldInfo("Actual", FieldInfo::Numeric, 1) : PartnerHistoryInt(name),
            "ParentId");
    }
    add(v8, PartnerHistoryMemo("MaxPkgVer"), std::nullopt);
    add(v8, PartnerHistoryText("ExtCode", 102), std::nullopt);
    // PACountry shrinks from 102 to 4, which is why AppendVersion turns country names into codes.
    add(v8, PartnerHistoryText("PACountry", 102), PartnerHistoryText("PACountry", 4), "BilContId");
    for (const FieldInfo& removed :
         {PartnerHistoryText("PAState", 42), PartnerHistoryText("PADistr", 42), PartnerHistoryMemo("PACity"),
          PartnerHistoryText("PAZip", 22), PartnerHistoryMemo("PAAddr"), PartnerHistoryMemo("PhNum"),
          PartnerHistoryText("FxNum", 32), PartnerHistoryMemo("WebAddr"), PartnerHistoryMemo("LglComNam"),
          PartnerHistoryMemo("CocNum"), PartnerHistoryMemo("VatNum"), PartnerHistoryMemo("BankAccNum"),
          PartnerHistoryMemo("Comment"), PartnerHistoryInt("ContrDocId"), PartnerHistoryInt("ContrAccTm"),
          PartnerHistoryText("MailFrom", 102)}) {
        // These address, contact, contract and memo fields leave the partner table in this step.
        // ReadOldPartner reads them from the old record and passes them to the memo store.
        add(v8, removed, std::nullopt);
    }
    add(v8, PartnerHistoryText("AdvCode", 52), PartnerHistoryText("AdvCode", 10), "ChanPtnId");
    add(v8, PartnerHistoryText("LocCode", 52), PartnerHistoryText("LocCode", 10), "ChanPtnId");
    add(v8, PartnerHistoryText("SrchTerm", 258), std::nullopt);
    // MemoId links each version to the memo that AppendVersion is given.
    add(v8, std::nullopt, PartnerHistoryInt("MemoId"));

    // The copy list for step 10 leaves out Level, which is renumbered by the lambda. It has no
    // memo list, since step 9 removed the memo fields.
    const Names step10 = {"Id",        "Actual",     "Timestamp", "ModUserId", "PartnerId",  "ParentId",
                          "Name",      "Privilege",  "ChSvcTypes", "SvcType",  "State",      "Weight",
                          "Discount",  "LocationId", "PrvtFlags", "Flags",     "PACountry",  "BilContId",
                          "TriRegTm",  "TriExpTm",   "MinBilAmnt", "PayDays",  "RegionId",   "RespUserId",
                          "GrPlainsId", "AdvCode",   "LocCode",   "ChanPtnId", "MemoId"};
    const std::string v9 = "B8216550331FC622B4C2";
    // Room for SubRoot (2): Distributor..Site move from 2..6 to 3..7.
    AddPartnerStep(h, v9, step10, {}, [](ICodeBaseTable& from, ICodeBaseTable& to) {
        const int32_t level = from.GetInt32("Level");
        // Values below 2 are kept as they are, for example 0 stays 0 and 1 stays 1. Each value is
        // shifted exactly once, because this runs once per record.
        to.SetInt32("Level", level >= 2 ? level + 1 : level);
    });
    // The old and new definitions are the same. Level is registered as changed while its values
    // are rewritten by the lambda above.
    add(v9, PartnerHistoryInt("Level"), PartnerHistoryInt("Level"), "Name");

    const Names step11 = PartnerCopyList(step10, {"Level"});
    const std::string v10 = "7CFEA25A40B585876DF9";
    AddPartnerStep(h, v10, step11, {}, [](ICodeBaseTable&, ICodeBaseTable& to) { to.SetInt32("MailingOpt", 0); });
    add(v10, std::nullopt, PartnerHistoryInt("MailingOpt"));

    // Name leaves the plain copy because this step widens it from 72 to 102. The step's own lambda
    // moves the text across instead.
    const Names step12 = PartnerCopyList(step11, {"MailingOpt"}, {"Name"});
    const std::string v11 = "86F703BDFD8D0AB5CA02";
    AddPartnerStep(h, v11, step12, {},
                   [](ICodeBaseTable& from, ICodeBaseTable& to) { to.SetString("Name", from.GetString("Name")); });
    add(v11, PartnerHistoryText("Name", 72), PartnerHistoryText("Name", 102), "Privilege");

    const Names step13 = PartnerCopyList(step12, {"Name"});
    const std::string v12 = "408D44333C82480E7702";
    // The map is shared by the per-record lambda and the begin lambda, so BeginRun empties it
    // before each run.
    auto creationTimes = std::make_shared<std::unordered_map<int32_t, int32_t>>();
    AddPartnerStep(
        h, v12, step13, {},
        [creationTimes](ICodeBaseTable& from, ICodeBaseTable& to) {
            const int32_t partnerId = from.GetInt32("PartnerId");
            const int32_t timestamp = from.GetInt32("Timestamp");
            int32_t& created = (*creationTimes)[partnerId];
            // The first version met for a partner fixes its creation time, and every later version
            // of that partner gets the same value. A 0 counts as not yet set, so a first version
            // stamped 0 does not fix the time. An earlier timestamp met later is only logged, and
            // the first value is kept. For example, versions met at 500 then 300 both get 500.
            if (created == 0) {
                created = timestamp;
            } else if (timestamp < created) {
                LogRecordStart(LogLevel::Error)
                    << "Wrong creation time calculation during conversion for partner #" << partnerId;
            }
            to.SetInt32("CreationTm", created);
        },
        [creationTimes] { creationTimes->clear(); });
    add(v12, std::nullopt, PartnerHistoryInt("CreationTm"));

    const Names step14 = PartnerCopyList(step13, {"CreationTm"});
    const std::string v13 = "0B516A180E37CB10ED27";
    auto uids = std::make_shared<std::unordered_map<int32_t, std::string>>();
    AddPartnerStep(
        h, v13, step14, {},
        [uids](ICodeBaseTable& from, ICodeBaseTable& to) {
            // One uid is kept per PartnerId for the run, so every version of a partner gets the
            // same generated uid. The map is cleared at BeginRun.
            std::string& uid = (*uids)[from.GetInt32("PartnerId")];
            if (uid.empty()) {
                boost::uuids::random_generator generator;
                uid = boost::uuids::to_string(generator());
            }
            to.SetString("Uid", uid);
        },
        [uids] { uids->clear(); });
    add(v13, std::nullopt, PartnerHistoryText("Uid", 52));
    // The caller takes ownership of the history that was built. Its converters hold a reference to
    // partners.
    return history;
}

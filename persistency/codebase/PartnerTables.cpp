/*
 * Defines the column layouts and indexes of the four partner tables and hands each one out as a
 * shared structure that is built on first use. The field arrays list the columns in position
 * order. The Add...Tags functions attach the indexes to a structure. Each public accessor pairs
 * one array with its index builder inside a function-local static StaticTableStructure, so every
 * caller gets the same object and the language guarantees it is built only once.
 */
#include "persistency/codebase/PartnerTables.h"

#include <iterator>
#include <memory>

#include "codebase/IndexInfo.h"

const char kPartnerTableName[] = "partner";
const char kPartnerStateChangeTableName[] = "partner_state_change";
const char kPartnerMemoTableName[] = "partner_memo";
const char kPartnerPropertyTableName[] = "partner_property";

namespace {

FieldInfo PartnerTablesInt(const char* name) { return FieldInfo(name, FieldInfo::Int32); }
// Builds a Character column of the given width, for example 102 for Name or 4 for PACountry.
FieldInfo PartnerTablesText(const char* name, int32_t width) { return FieldInfo(name, FieldInfo::Character, width); }

// The entries run in the position order that PartnerField names, from Id at 0 to Uid at 32, 33
// columns in all. Inserting or moving an entry shifts every later position those constants refer
// to.
const FieldInfo kPartnerFields[] = {
    PartnerTablesInt("Id"),         FieldInfo("Actual", FieldInfo::Numeric, 1),
    PartnerTablesInt("Timestamp"),  PartnerTablesInt("ModUserId"),
    PartnerTablesInt("PartnerId"),  PartnerTablesInt("ParentId"),
    PartnerTablesInt("Level"),      PartnerTablesText("Name", 102),
    PartnerTablesInt("Privilege"),  PartnerTablesInt("ChSvcTypes"),
    PartnerTablesInt("SvcType"),    PartnerTablesInt("State"),
    PartnerTablesInt("Weight"),     PartnerTablesInt("Discount"),
    PartnerTablesInt("LocationId"), PartnerTablesInt("PrvtFlags"),
    PartnerTablesInt("Flags"),      PartnerTablesText("PACountry", 4),
    PartnerTablesInt("BilContId"),  PartnerTablesInt("TriRegTm"),
    PartnerTablesInt("TriExpTm"),   FieldInfo("MinBilAmnt", FieldInfo::Int64),
    PartnerTablesInt("PayDays"),    PartnerTablesInt("RegionId"),
    PartnerTablesInt("RespUserId"), PartnerTablesInt("GrPlainsId"),
    PartnerTablesText("AdvCode", 10), PartnerTablesText("LocCode", 10),
    PartnerTablesInt("ChanPtnId"),  PartnerTablesInt("MemoId"),
    PartnerTablesInt("MailingOpt"), PartnerTablesInt("CreationTm"),
    PartnerTablesText("Uid", 52),
};

// Reason is a Memo column, so its text has no fixed width, unlike the Character columns of the
// partner table.
const FieldInfo kPartnerStateChangeFields[] = {
    PartnerTablesInt("Id"),       PartnerTablesInt("Timestamp"), PartnerTablesInt("PartnerId"),
    PartnerTablesInt("UserId"),   PartnerTablesInt("OldState"),  PartnerTablesInt("NewState"),
    FieldInfo("Reason", FieldInfo::Memo), PartnerTablesInt("Fake"),
};

const FieldInfo kPartnerMemoFields[] = {PartnerTablesInt("Id"), FieldInfo("Value", FieldInfo::Memo)};

// Name and Key are both 52 wide, the same width the substring tags of AddPartnerPropertyTags use.
const FieldInfo kPartnerPropertyFields[] = {PartnerTablesInt("Id"), PartnerTablesText("Name", 52),
                                            PartnerTablesText("Key", 52)};

// The value 1 equals PartnerVersionState::Current, so a tag with this filter indexes only current
// versions and skips Superseded and Removal records.
const char kPartnerActualFilter[] = "Actual = 1";

// Only creates the index. The caller still adds its items and registers it with AddIndex, so items
// must be added before the index goes into the structure.
std::shared_ptr<IndexInfo> PartnerTag(const char* name, uint32_t flags, const char* filter = "") {
    return std::make_shared<IndexInfo>(name, filter, flags);
}

void AddPartnerTags(TableStructure& structure) {
    const uint32_t plain = IIndexInfo::SkipDeleted;
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    auto byPartner = PartnerTag("ParIdId_tg", plain);
    // Within one PartnerId the Id item is descending, so a forward walk over this tag meets the
    // highest Id of that partner first.
    byPartner->AddItem("PartnerId", IndexInfo::None, -1, 10, 1).AddItem("Id", IndexInfo::Descending, -1, 0, 1);
    structure.AddIndex(byPartner);
    // Because of the Actual filter, a seek on ParentId here finds only children whose version is
    // current.
    auto actualChildren = PartnerTag("PrPaAc_tag", plain, kPartnerActualFilter);
    actualChildren->AddItem("ParentId", IndexInfo::None, -1, 10, 1);
    structure.AddIndex(actualChildren);
    auto childVersions = PartnerTag("PrPaTm_tag", plain);
    // The key is ParentId, then PartnerId, then Timestamp. Unlike the filtered tag above, it
    // orders every version of every child of a parent by time.
    childVersions->AddItem("ParentId", IndexInfo::None, -1, 10, 1)
        .AddItem("PartnerId", IndexInfo::None, -1, 10, 1)
        .AddItem("Timestamp", IndexInfo::None, -1, 10, 1);
    structure.AddIndex(childVersions);
    AddSubstringIndex(structure, "Name_tag", "Name", 1, 100);
    AddSingleFieldIndex(structure, "GrPlId_tag", "GrPlainsId", 1);
    AddSingleFieldIndex(structure, "Tm_tag", "Timestamp", 1);
    // Unique combined with the Actual filter means two current versions may not share a Uid, while
    // superseded versions of the same partner may keep it.
    auto uid = PartnerTag("UidAc_tag", plain | IIndexInfo::Unique, kPartnerActualFilter);
    uid->AddItem("Uid", IndexInfo::None, 3, 50, 1);
    structure.AddIndex(uid);
}

void AddPartnerStateChangeTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    auto byPartner = PartnerTag("PidUid_tag", IIndexInfo::SkipDeleted);
    byPartner->AddItem("PartnerId", IndexInfo::None, -1, 10, 1).AddItem("UserId", IndexInfo::None, -1, 10, 1);
    structure.AddIndex(byPartner);
    AddSingleFieldIndex(structure, "Time_tag", "Timestamp", 1);
}

void AddPartnerPropertyTags(TableStructure& structure) {
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSubstringIndex(structure, "Name_tag", "Name", 2, 52);
    AddSubstringIndex(structure, "Key_tag", "Key", 2, 52);
}

}  // namespace

const TableStructure& PartnerTableStructure() {
    static const StaticTableStructure structure(kPartnerFields, std::size(kPartnerFields), AddPartnerTags);
    return structure;
}

const TableStructure& PartnerStateChangeTableStructure() {
    static const StaticTableStructure structure(kPartnerStateChangeFields, std::size(kPartnerStateChangeFields),
                                                AddPartnerStateChangeTags);
    return structure;
}

const TableStructure& PartnerMemoTableStructure() {
    static const StaticTableStructure structure(kPartnerMemoFields, std::size(kPartnerMemoFields),
                                                [](TableStructure& s) { AddSingleFieldIndex(s, "Id_tag", "Id", 2); });
    return structure;
}

const TableStructure& PartnerPropertyTableStructure() {
    static const StaticTableStructure structure(kPartnerPropertyFields, std::size(kPartnerPropertyFields),
                                                AddPartnerPropertyTags);
    return structure;
}

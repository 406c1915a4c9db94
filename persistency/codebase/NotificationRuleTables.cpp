/*
 * Defines the layouts, indexes and conversion histories of the notification rule table and the
 * inactive rule table, each built once in a function-local static. The rule history has four
 * steps. Three of them copy the fields of the older layout and add Rev, Flags and StatType in
 * turn. The last step renames StatType to Stat_Type inside the file. The inactive rule history has
 * one step, which adds a numbered Id.
 */
#include "persistency/codebase/NotificationRuleTables.h"

#include <iterator>
#include <memory>
#include <string>

#include "codebase/ICodeBaseTable.h"
#include "codebase/IndexInfo.h"
#include "persistency/codebase/NumberingConverter.h"

namespace {

// Positions in this array are the field numbers NotificationRulePersistencyCodeBase reads and
// writes, from 0 for Id to 12 for Stat_Type.
const FieldInfo kNotificationRuleFields[] = {
    {"Id", FieldInfo::Int32},         {"Name", FieldInfo::Character, 52},     {"Entity", FieldInfo::Int32},
    {"Expr", FieldInfo::Memo},        {"Pred", FieldInfo::Int32},             {"Schedule", FieldInfo::Character, 52},
    {"Transport", FieldInfo::Int32},  {"PartnerId", FieldInfo::Int32},        {"TemplateId", FieldInfo::Int32},
    {"Rcpt", FieldInfo::Memo},        {"Rev", FieldInfo::Int32},              {"Flags", FieldInfo::Int32},
    {"Stat_Type", FieldInfo::Int32}};

const FieldInfo kInactiveRuleFields[] = {
    {"Id", FieldInfo::Int32}, {"RuleId", FieldInfo::Int32}, {"PartnerId", FieldInfo::Int32}};

// The ten fields that every older rule layout has; Expr and Rcpt among them are memos.
const char* const kNotificationRuleFirstFields[] = {"Id",        "Name",      "Entity",     "Expr", "Pred",
                                                    "Schedule",  "Transport", "PartnerId",  "TemplateId", "Rcpt"};

// extra says how many of the later fields Rev and Flags are copied, in that order. The steps pass
// 0, 1 or 2; with 1, only Rev is copied.
void CopyNotificationRuleFields(ICodeBaseTable& from, ICodeBaseTable& to, size_t extra) {
    for (const char* name : kNotificationRuleFirstFields) {
        if (std::string(name) == "Expr" || std::string(name) == "Rcpt") {
            to.CopyMemoField(from, name);
        } else {
            to.CopyField(from, name);
        }
    }
    const char* const later[] = {"Rev", "Flags"};
    for (size_t i = 0; i < extra; ++i) {
        to.CopyField(from, later[i]);
    }
}

}  // namespace

const TableStructure& NotificationRuleStructure() {
    static const StaticTableStructure structure(
        kNotificationRuleFields, std::size(kNotificationRuleFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "PtnId_tag", "PartnerId", 1);
        });
    return structure;
}

const TableStructureHistory& NotificationRuleHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "D148B57FFF8E526AE9E7";
        h.AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                CopyNotificationRuleFields(from, to, 0);
                // Rules from before Rev existed start at revision 1.
                to.SetInt32("Rev", 1);
            },
            v0);
        h.AddFieldChange(std::nullopt, FieldInfo("Rev", FieldInfo::Int32), v0, "");
        const std::string v1 = "7DDD5045885FF1F34C4F";
        h.AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                CopyNotificationRuleFields(from, to, 1);
                to.SetInt32("Flags", 0);
            },
            v1);
        h.AddFieldChange(std::nullopt, FieldInfo("Flags", FieldInfo::Int32), v1, "");
        const std::string v2 = "FB42B4143BA748054CFE";
        h.AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                CopyNotificationRuleFields(from, to, 2);
                // StatType is the field's name in this layout; the next step renames it.
                to.SetInt32("StatType", 1);
            },
            v2);
        h.AddFieldChange(std::nullopt, FieldInfo("StatType", FieldInfo::Int32), v2, "");
        // A rename only: done inside the file. A cut run is run again from
        // the start, so the step must give the same result twice.
        const std::string v3 = "C612EC3FEFF4EBD35FC1";
        h.AddInPlaceVersion(
            [](ICodeBaseTable& table, ICodeBaseTable&) {
                // A stored 0 becomes 1 and any other value stays, so 3 stays 3. A second run finds
                // no 0 left and changes nothing.
                if (table.GetInt32("StatType") == 0) {
                    table.SetInt32("StatType", 1);
                }
            },
            v3);
        h.AddFieldChange(FieldInfo("StatType", FieldInfo::Int32), FieldInfo("Stat_Type", FieldInfo::Int32), v3, "");
        return h;
    }();
    return history;
}

const TableStructure& InactiveRuleStructure() {
    static const StaticTableStructure structure(kInactiveRuleFields, std::size(kInactiveRuleFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "Id_tag", "Id", 2);
                                                    AddSingleFieldIndex(s, "RuleId_tag", "RuleId", 1);
                                                    // RuleId_tag lets RemoveNotificationRule find a
                                                    // rule's entries. RlPtn_tag keys RuleId and
                                                    // PartnerId together at width 10 each for the exact
                                                    // pair seek.
                                                    auto pair = std::make_shared<IndexInfo>(
                                                        "RlPtn_tag", IIndexInfo::SkipDeleted);
                                                    pair->AddItem("RuleId", IndexInfo::None, -1, 10, 1);
                                                    pair->AddItem("PartnerId", IndexInfo::None, -1, 10, 1);
                                                    s.AddIndex(pair);
                                                });
    return structure;
}

const TableStructureHistory& InactiveRuleHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "A599D247057C0678EA06";
        // Older inactive files had no Id: each record gets its number as Id, and RuleId and
        // PartnerId are copied.
        h.AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                         to.SetInt32("Id", number);
                         to.CopyField(from, "RuleId");
                         to.CopyField(from, "PartnerId");
                     }),
                     v0);
        h.AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v0, "RuleId");
        return h;
    }();
    return history;
}

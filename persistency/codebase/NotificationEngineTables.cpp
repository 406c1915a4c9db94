/*
 * Defines the field layouts, indexes and conversion histories of the notification engine's three
 * tables: expression values per rule and entity, the notification queue, and rule states. Each
 * structure, and the expression value and rule state histories, is built once in a function-local
 * static. The queue history is made fresh by each call instead, because one of its steps captures
 * the caller's clock. The versions of each history are added oldest first. Each converter copies
 * by name the fields its source layout already has and fills the one field its version adds.
 */
#include "persistency/codebase/NotificationEngineTables.h"

#include <iterator>

#include "codebase/ICodeBaseTable.h"
#include "codebase/IndexInfo.h"
#include "persistency/codebase/NumberingConverter.h"

// Defined outside the anonymous namespace so the header's extern declaration links to it. Only the
// first queue converter below writes it.
const char* const kNotificationQueueDefaultSender = "no-reply@notifications.invalid";

namespace {

const FieldInfo kExpressionValueFields[] = {
    {"Id", FieldInfo::Int32}, {"RuleId", FieldInfo::Int32}, {"EntityId", FieldInfo::Int32}, {"Value", FieldInfo::Int32}};

// The queue layout after all four conversions. Sender came first, then SentTime, then Id, then
// Priority, each added by one step of MakeNotificationQueueHistory.
const FieldInfo kNotificationQueueFields[] = {{"Id", FieldInfo::Int32},       {"RuleId", FieldInfo::Int32},
                                              {"TrnsprtId", FieldInfo::Int32}, {"Timestamp", FieldInfo::Double},
                                              {"Body", FieldInfo::Memo},       {"Rcpt", FieldInfo::Memo},
                                              {"Sender", FieldInfo::Character, 102},
                                              {"SentTime", FieldInfo::Double}, {"Priority", FieldInfo::Int32}};

const FieldInfo kRuleStateFields[] = {
    {"Id", FieldInfo::Int32}, {"RuleId", FieldInfo::Int32}, {"Rev", FieldInfo::Int32}, {"LastEnId", FieldInfo::Int32}};

// Copies fields by name from the old record of a conversion to the new one. Memo fields go through
// CopyMemoField, so callers list them separately in memos, which defaults to none.
void CopyNotificationEngineFields(ICodeBaseTable& from, ICodeBaseTable& to, std::initializer_list<const char*> plain,
                                  std::initializer_list<const char*> memos = {}) {
    for (const char* name : plain) to.CopyField(from, name);
    for (const char* name : memos) to.CopyMemoField(from, name);
}

}  // namespace

// RulEnt_tag keys records on RuleId and EntityId together, each at width 10, and skips deleted
// records, so one (rule, entity) pair can be looked up exactly.
const TableStructure& ExpressionValueStructure() {
    static const StaticTableStructure structure(
        kExpressionValueFields, std::size(kExpressionValueFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            auto pair = std::make_shared<IndexInfo>("RulEnt_tag", IIndexInfo::SkipDeleted);
            pair->AddItem("RuleId", IndexInfo::None, -1, 10, 1);
            pair->AddItem("EntityId", IndexInfo::None, -1, 10, 1);
            s.AddIndex(pair);
        });
    return structure;
}

// The only conversion gives older files an Id. The numbering converter hands each record a number,
// which is stored as Id, and the other three fields are copied.
const TableStructureHistory& ExpressionValueHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "74EB9CAE109D85FBFA31";
        h.AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                         to.SetInt32("Id", number);
                         CopyNotificationEngineFields(from, to, {"RuleId", "EntityId", "Value"});
                     }),
                     v0);
        h.AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v0, "RuleId");
        return h;
    }();
    return history;
}

// Within one transport, TrPrTm_tag orders items by Priority ascending, then by SentTime ascending.
// For example, an item with Priority 100 comes before two items with Priority 200, and those two
// follow their SentTime order.
const TableStructure& NotificationQueueStructure() {
    static const StaticTableStructure structure(
        kNotificationQueueFields, std::size(kNotificationQueueFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            auto order = std::make_shared<IndexInfo>("TrPrTm_tag", IIndexInfo::SkipDeleted);
            order->AddItem("TrnsprtId", IndexInfo::None, -1, 10, 1);
            order->AddItem("Priority", IndexInfo::Ascending, -1, 0, 1);
            order->AddItem("SentTime", IndexInfo::Ascending, -1, 0, 1);
            s.AddIndex(order);
        });
    return structure;
}

// Converting an item stored before Sender existed passes it through each step in turn. It gets the
// default sender, then SentTime from the clock, then an Id number, then Priority 200. The lambda
// holds the clock's shared pointer, so the history keeps the clock alive.
std::unique_ptr<TableStructureHistory> MakeNotificationQueueHistory(std::shared_ptr<const persistency::IClock> clock) {
    auto h = std::make_unique<TableStructureHistory>();
    const std::string v0 = "0836289C710CEB37F0A1";
    h->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyNotificationEngineFields(from, to, {"RuleId", "TrnsprtId", "Timestamp"}, {"Body", "Rcpt"});
            to.SetString("Sender", kNotificationQueueDefaultSender);
        },
        v0);
    h->AddFieldChange(std::nullopt, FieldInfo("Sender", FieldInfo::Character, 102), v0, "");
    const std::string v1 = "14E956418EA010B6ECA4";
    h->AddVersion(
        [clock](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyNotificationEngineFields(from, to, {"RuleId", "TrnsprtId", "Timestamp", "Sender"}, {"Body", "Rcpt"});
            // The clock's current time in whole seconds, converted to double, becomes the SentTime
            // of every converted item.
            to.SetDouble("SentTime", static_cast<double>(clock->GetCurrentTime().Seconds()));
        },
        v1);
    h->AddFieldChange(std::nullopt, FieldInfo("SentTime", FieldInfo::Double), v1, "");
    const std::string v2 = "725D3802CA82C8BD5DD3";
    h->AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                      to.SetInt32("Id", number);
                      CopyNotificationEngineFields(from, to, {"RuleId", "TrnsprtId", "Timestamp", "Sender", "SentTime"},
                                                   {"Body", "Rcpt"});
                  }),
                  v2);
    h->AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v2, "RuleId");
    const std::string v3 = "FB4DD891644924A40982";
    h->AddVersion(
        [](ICodeBaseTable& from, ICodeBaseTable& to) {
            CopyNotificationEngineFields(from, to, {"Id", "RuleId", "TrnsprtId", "Timestamp", "Sender", "SentTime"},
                                         {"Body", "Rcpt"});
            // Every item from before Priority existed gets the same 200, so among themselves they
            // stay in SentTime order in TrPrTm_tag.
            to.SetInt32("Priority", 200);
        },
        v3);
    h->AddFieldChange(std::nullopt, FieldInfo("Priority", FieldInfo::Int32), v3, "");
    return h;
}

const TableStructure& RuleStateStructure() {
    static const StaticTableStructure structure(kRuleStateFields, std::size(kRuleStateFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
        AddSingleFieldIndex(s, "RuleId_tag", "RuleId", 2);
    });
    return structure;
}

// The one conversion numbers the records into Id and copies RuleId, Rev and LastEnId unchanged.
const TableStructureHistory& RuleStateHistory() {
    static const TableStructureHistory history = [] {
        TableStructureHistory h;
        const std::string v0 = "9D40550614E8381BE8B5";
        h.AddVersion(MakeNumberingConverter([](ICodeBaseTable& from, ICodeBaseTable& to, int32_t number) {
                         to.SetInt32("Id", number);
                         CopyNotificationEngineFields(from, to, {"RuleId", "Rev", "LastEnId"});
                     }),
                     v0);
        h.AddFieldChange(std::nullopt, FieldInfo("Id", FieldInfo::Int32), v0, "RuleId");
        return h;
    }();
    return history;
}

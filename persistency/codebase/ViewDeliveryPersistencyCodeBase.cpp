/*
 * Stores view deliveries as ViewDeliveryInfo records in the table "view_delivery", keeping the
 * recipient ids as a JSON memo through WriteRecipientsMemo and ReadRecipientsMemo. Each class
 * operation runs inside RunPersistencyOperation. Open opens the table with ViewDeliveryHistory so
 * that an older structure is converted, and the other operations call EnsureOpen, which opens the
 * current structure read-write. Single-record operations locate the record by Id_tag through
 * SeekViewDelivery, then read it or write its present members inside an edit that is committed.
 * Enumerations return cursor enumerators over Id_tag, UserId_tag, ViewId_tag or the filtered
 * ANAsc_tag index.
 */
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"

#include <json/value.h>

#include <iterator>
#include <limits>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "model/json/JsonMembers.h"

namespace {

const char* const kViewDeliveryTableName = "view_delivery";

// The order of this array gives the field positions used below, from 0 for Id to 12 for subject;
// recipients at 10 is the memo holding the JSON list.
const FieldInfo kViewDeliveryFields[] = {
    {"Id", FieldInfo::Int32},         {"user_id", FieldInfo::Int32},    {"view_id", FieldInfo::Int32},
    {"active", FieldInfo::Int32},     {"last_time", FieldInfo::Int32},  {"next_time", FieldInfo::Int32},
    {"time_shift", FieldInfo::Int32}, {"send_empty", FieldInfo::Int32}, {"inc_sum", FieldInfo::Int32},
    {"creat_time", FieldInfo::Int32}, {"recipients", FieldInfo::Memo},  {"schedule", FieldInfo::Character, 52},
    {"subject", FieldInfo::Character, 202},
};

const TableStructure& ViewDeliveryStructure() {
    static const StaticTableStructure structure(
        kViewDeliveryFields, std::size(kViewDeliveryFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            AddSingleFieldIndex(s, "UserId_tag", "user_id", 1);
            AddSingleFieldIndex(s, "ViewId_tag", "view_id", 1);
            // The active deliveries by their next sending time.
            auto active = std::make_shared<IndexInfo>("ANAsc_tag", std::string("active") + " = " + "1",
                                                      IIndexInfo::SkipDeleted);
            // The filter admits only records whose stored active value is 1, so a value such as 2
            // keeps a record out of this index, just as ReadViewDeliveryRecord reads only 1 as
            // true.
            active->AddItem("next_time", IndexInfo::Ascending, -1, 0, 1);
            s.AddIndex(active);
        });
    return structure;
}

const TableStructureHistory& ViewDeliveryHistory() {
    // Built once on first use by an immediately invoked lambda; the static owner keeps the history
    // alive for every later Open.
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        // The same key tags both the conversion function and the field change below, tying them
        // into one version step.
        const std::string v1 = "8A72B8342AFF022722E0";
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                for (const char* name : {"Id", "user_id", "view_id", "active", "last_time", "next_time", "time_shift",
                                         "send_empty", "creat_time", "schedule", "subject"}) {
                    to.CopyField(from, name);
                }
                to.CopyMemoField(from, "recipients");
                to.SetInt32("inc_sum", 0);
            },
            v1);
        // Records inc_sum as a field with no predecessor in the older structure, under the same
        // version key.
        built->AddFieldChange(std::nullopt, FieldInfo("inc_sum", FieldInfo::Int32), v1, "creat_time");
        return built;
    }();
    return *history;
}

// Every member is set, so a delivery read here has all members present except Recipients when the
// memo is empty; the flags count only the stored value 1 as true.
void ReadViewDeliveryRecord(ICodeBaseTable& table, ViewDeliveryInfo& delivery) {
    delivery.Id = table.GetInt32(0);
    delivery.UserId = table.GetInt32(1);
    delivery.ViewId = table.GetInt32(2);
    delivery.Active = table.GetInt32(3) == 1;
    delivery.Subject = table.GetString(12);
    // An empty stored schedule fails here with the text type's own error.
    delivery.Schedule = OptionalNonEmptyString(table.GetString(11));
    delivery.SendEmptyReport = table.GetInt32(7) == 1;
    delivery.IncludeDashboardSummary = table.GetInt32(8) == 1;
    delivery.CreationTime = table.GetUnixTime(9);
    delivery.LastSendingTime = table.GetUnixTime(4);
    delivery.NextSendingTime = table.GetUnixTime(5);
    delivery.SendingTimeShift = Fraction(table.GetInt32(6), 1);
    // Read last because it needs the Id set above to name the delivery in the failure log line.
    delivery.Recipients = ReadRecipientsMemo(table.GetMemoValue(10), delivery.Id.Value());
}

// An absent flag leaves the stored field untouched; a present one stores 1 or 0.
void WriteViewDeliveryFlag(ICodeBaseTable& table, int position, const OptionalValue<bool>& flag) {
    if (flag.IsPresent()) {
        table.SetInt32(position, flag.Value() ? 1 : 0);
    }
}

void WriteViewDeliveryTime(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& time) {
    if (time.IsPresent()) {
        SetInt32Time(table, position, time.Value().Seconds());
    }
}

// Writes only present members and never position 0, so ModifyViewDelivery is a partial update and
// AddViewDelivery relies on its own Id write; the delivery's Id member is never stored here.
void WriteViewDeliveryRecord(ICodeBaseTable& table, const ViewDeliveryInfo& delivery) {
    if (delivery.UserId.IsPresent()) table.SetInt32(1, delivery.UserId.Value());
    if (delivery.ViewId.IsPresent()) table.SetInt32(2, delivery.ViewId.Value());
    WriteViewDeliveryFlag(table, 3, delivery.Active);
    if (delivery.Subject.IsPresent()) table.SetString(12, delivery.Subject.Value());
    if (delivery.Schedule.IsPresent()) table.SetString(11, delivery.Schedule.Value().Get());
    WriteViewDeliveryFlag(table, 7, delivery.SendEmptyReport);
    WriteViewDeliveryFlag(table, 8, delivery.IncludeDashboardSummary);
    WriteViewDeliveryTime(table, 9, delivery.CreationTime);
    WriteViewDeliveryTime(table, 4, delivery.LastSendingTime);
    WriteViewDeliveryTime(table, 5, delivery.NextSendingTime);
    if (delivery.SendingTimeShift.IsPresent()) {
        const int64_t seconds = delivery.SendingTimeShift.Value().Whole();
        // A shift of 2147483648 seconds throws here before position 6 is written, while
        // -2147483648 still fits.
        if (seconds > std::numeric_limits<int32_t>::max() || seconds < std::numeric_limits<int32_t>::min()) {
            ThrowDatabaseLogicalException(MessageStream() << "Sending time shift " << seconds
                                                          << " does not fit the field time_shift of table "
                                                          << kViewDeliveryTableName << ".");
        }
        table.SetInt32(6, static_cast<int32_t>(seconds));
    }
    if (delivery.Recipients.IsPresent()) {
        table.SetMemoValue(10, WriteRecipientsMemo(delivery.Recipients.Value()));
    }
}

}  // namespace

// user_ids starts as null and each append turns it into an array, so an empty set stays null; the
// ids come out ascending, so {7, 3} gives [3,7].
std::string WriteRecipientsMemo(const std::set<int32_t>& recipients) {
    Json::Value memo(Json::objectValue);
    memo["user_ids"] = Json::Value(Json::nullValue);
    for (int32_t id : recipients) {
        memo["user_ids"].append(id);
    }
    return CompactJsonText(memo);
}

OptionalValue<std::set<int32_t>> ReadRecipientsMemo(const std::string& text, int32_t deliveryId) {
    if (text.empty()) {
        return {};
    }
    Json::Value memo;
    if (!ParseJsonText(text, memo)) {
        LogRecordStart(LogLevel::Warning) << "[ViewDeliveryPersistencyCodeBase] "
                                          << "Failed to read recipients list for view delivery #" << deliveryId;
        // The log line above names the delivery.
        ThrowDatabaseLogicalException(MessageStream() << "View delivery recipients list cannot be recognized.");
    }
    // A memo that parses but is not an object is treated as if user_ids were null, so it meets the
    // same RequireArray check.
    const Json::Value& ids = memo.isObject() ? memo["user_ids"] : Json::Value::nullSingleton();
    JsonSerialization::RequireArray(ids);
    std::set<int32_t> recipients;
    // Duplicates collapse in the set, so [5,5] gives {5}; any non-integer entry throws and the
    // whole read fails.
    for (const Json::Value& id : ids) {
        if (!id.isInt()) {
            throw SpecificException<105>("JsonRpc: Integer value is expected.");
        }
        recipients.insert(id.asInt());
    }
    return recipients;
}

// m_environment is declared before m_table, so it is initialized first and can be handed to the
// factory.
ViewDeliveryPersistencyCodeBase::ViewDeliveryPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kViewDeliveryTableName)) {}

// The table is released before its environment is destroyed.
ViewDeliveryPersistencyCodeBase::~ViewDeliveryPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void ViewDeliveryPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(ViewDeliveryStructure(), CodeBaseOpenMode::ReadWrite);
}

void ViewDeliveryPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    // Unlike EnsureOpen, this passes ViewDeliveryHistory, which is how a table in the older
    // structure gets converted.
    RunPersistencyOperation([&] { m_table->OpenTable(ViewDeliveryStructure(), ViewDeliveryHistory()); });
}

// On success the cursor stays on the record, and the modify, delete or read that follows acts on
// it.
void ViewDeliveryPersistencyCodeBase::SeekViewDelivery(int32_t id) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "View delivery #" << id << " is not found in the database.");
    }
}

int32_t ViewDeliveryPersistencyCodeBase::AddViewDelivery(const ViewDeliveryInfo& delivery) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The delivery's Id member is ignored; the new id comes from GetNextId on field 0.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        // A new record's text fields would otherwise read back as blanks.
        StartWithEmptyTexts(*m_table, ViewDeliveryStructure());
        m_table->SetInt32(0, id);
        WriteViewDeliveryRecord(*m_table, delivery);
        append->Commit();
        return id;
    });
}

void ViewDeliveryPersistencyCodeBase::ModifyViewDelivery(const ViewDeliveryInfo& delivery) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        const int32_t id = delivery.Id.IsPresent() ? delivery.Id.Value() : 0;
        SeekViewDelivery(id);
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteViewDeliveryRecord(*m_table, delivery);
        modify->Commit();
    });
}

void ViewDeliveryPersistencyCodeBase::RemoveViewDelivery(int32_t id) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        SeekViewDelivery(id);
        // The seek above puts the cursor on the record, so a missing id throws not-found before
        // any delete starts.
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

ViewDeliveryInfo ViewDeliveryPersistencyCodeBase::GetViewDelivery(int32_t id) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        SeekViewDelivery(id);
        ViewDeliveryInfo delivery;
        ReadViewDeliveryRecord(*m_table, delivery);
        return delivery;
    });
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencyCodeBase::EnumerateUserViewDeliveries(
    int32_t userId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The cursor starts at the first UserId_tag entry for userId, and the index is sorted by
        // user_id, so the predicate yields records until the first other user; keys 7, 7, 9 for
        // user 7 yield two deliveries.
        return MakeCursorEnumerator<ViewDeliveryInfo>(
            m_table, "UserId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, userId)), kForwardExactCursor,
            ReadViewDeliveryRecord, [userId](ICodeBaseTable&, const ViewDeliveryInfo& delivery) {
                return delivery.UserId.IsPresent() && delivery.UserId.Value() == userId ? CursorVerdict::Yield
                                                                                        : CursorVerdict::Stop;
            });
    });
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencyCodeBase::EnumerateViewDeliveriesByView(
    int32_t viewId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // Same scheme on ViewId_tag: deliveries of viewId are yielded until the first record of
        // another view.
        return MakeCursorEnumerator<ViewDeliveryInfo>(
            m_table, "ViewId_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, viewId)), kForwardExactCursor,
            ReadViewDeliveryRecord, [viewId](ICodeBaseTable&, const ViewDeliveryInfo& delivery) {
                return delivery.ViewId.IsPresent() && delivery.ViewId.Value() == viewId ? CursorVerdict::Yield
                                                                                        : CursorVerdict::Stop;
            });
    });
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencyCodeBase::EnumerateActiveViewDeliveries() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The empty key starts at the beginning of the filtered index, so only active deliveries
        // come, earliest next_time first.
        return MakeCursorEnumerator<ViewDeliveryInfo>(m_table, "ANAsc_tag", "", kForwardExactCursor,
                                                      ReadViewDeliveryRecord);
    });
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencyCodeBase::EnumerateAllViewDeliveries() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The empty key on Id_tag walks every record from the lowest Id.
        return MakeCursorEnumerator<ViewDeliveryInfo>(m_table, "Id_tag", "", kForwardExactCursor,
                                                      ReadViewDeliveryRecord);
    });
}

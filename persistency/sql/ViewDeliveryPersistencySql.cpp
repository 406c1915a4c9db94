#include "persistency/sql/ViewDeliveryPersistencySql.h"

#include <map>
#include <set>

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/KitValueNodes.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

struct ViewDeliveryRecipientRow {
    OptionalValue<int32_t> UserId;
    OptionalValue<int32_t> ViewDeliveryId;
};

using RecipientMap = std::map<int32_t, std::set<int32_t>>;

// Whole units: a set shift binds numerator / denominator, a stored n reads
// as n / 1; NULL is the unset 0 / 1.
void VisitSendingTimeShift(EntityColumnVisitor& visitor, OptionalValue<Fraction>& shift) {
    visitor.VisitWith(
        "SendingTimeShift",
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, row);
            shift = raw.IsPresent() ? OptionalValue<Fraction>(Fraction(raw.Value(), 1))
                                    : OptionalValue<Fraction>::Absent(Fraction(0, 1));
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int64_t> raw;
            if (shift.IsPresent()) raw = shift.Value().Whole();
            db::BindOptionalInt64(n, raw, statement);
        });
}

void VisitDeliveryDataColumns(EntityColumnVisitor& visitor, ViewDeliveryInfo& delivery) {
    visitor.Visit("UserId", delivery.UserId);
    visitor.Visit("ViewId", delivery.ViewId);
    VisitOptionalBool(visitor, "Active", delivery.Active);
    visitor.Visit("Subject", delivery.Subject);
    visitor.Visit("Schedule", delivery.Schedule);
    VisitOptionalBool(visitor, "SendEmptyReport", delivery.SendEmptyReport);
    VisitOptionalBool(visitor, "IncludeDashboardSummary", delivery.IncludeDashboardSummary);
    visitor.Visit("CreationTime", delivery.CreationTime);
    visitor.Visit("LastSendingTime", delivery.LastSendingTime);
    visitor.Visit("NextSendingTime", delivery.NextSendingTime);
    VisitSendingTimeShift(visitor, delivery.SendingTimeShift);
}

void VisitDeliveryColumns(EntityColumnVisitor& visitor, ViewDeliveryInfo& delivery) {
    visitor.Visit("Id", delivery.Id);
    VisitDeliveryDataColumns(visitor, delivery);
}

void VisitRecipientColumns(EntityColumnVisitor& visitor, ViewDeliveryRecipientRow& row) {
    visitor.Visit("UserId", row.UserId);
    visitor.Visit("ViewDeliveryId", row.ViewDeliveryId);
}

db::ConditionNodePtr DeliveryColumnEquals(const std::string& table, const char* column, int32_t placeholder = 101) {
    return MakeEqualCondition(table, column, db::FieldType::Id, placeholder);
}

db::ConditionNodePtr DeliveryIsActive() {
    return MakeColumnValueCondition(db::Equal, ViewDeliveryTableName(), "Active", db::FieldType::Boolean, 1);
}

SelectStatement<ViewDeliveryInfo> DeliverySelect(db::ConditionNodePtr condition) {
    SelectStatement<ViewDeliveryInfo> s(VisitDeliveryColumns, ViewDeliveryTableName());
    s.Query->SetCondition(std::move(condition));
    return s;
}

SelectStatement<ViewDeliveryRecipientRow> RecipientSelect() {
    SelectStatement<ViewDeliveryRecipientRow> s(VisitRecipientColumns, ViewDeliveryRecipientTableName());
    s.Query->SetCondition(DeliveryColumnEquals(ViewDeliveryRecipientTableName(), "ViewDeliveryId"));
    return s;
}

// The recipient rows of the deliveries the condition selects.
SelectStatement<ViewDeliveryRecipientRow> JoinedRecipientSelect(db::ConditionNodePtr condition) {
    SelectStatement<ViewDeliveryRecipientRow> s(VisitRecipientColumns, ViewDeliveryRecipientTableName());
    std::vector<std::string> names;
    EntityColumnVisitor collect(ViewDeliveryRecipientTableName(), names);
    ViewDeliveryRecipientRow row;
    VisitRecipientColumns(collect, row);
    s.Query = MakeColumnListNode(ViewDeliveryRecipientJoinText(), names);
    s.Query->SetCondition(std::move(condition));
    return s;
}

RecipientMap ReadRecipientMap(IForwardIterator<ViewDeliveryRecipientRow>& rows) {
    RecipientMap recipients;
    ViewDeliveryRecipientRow row;
    while (rows.Next(row)) recipients[row.ViewDeliveryId.Value()].insert(row.UserId.Value());
    return recipients;
}

// The deliveries with their recipients, which are all read before the
// deliveries' select runs.
class ViewDeliveryWithRecipientsIterator : public IForwardIterator<ViewDeliveryInfo> {
public:
    ViewDeliveryWithRecipientsIterator(RecipientMap recipients,
                                       std::unique_ptr<IForwardIterator<ViewDeliveryInfo>> deliveries)
        : m_recipients(std::move(recipients)), m_deliveries(std::move(deliveries)) {}

    bool Next(ViewDeliveryInfo& delivery) override {
        if (!m_deliveries->Next(delivery)) return false;
        const auto found = m_recipients.find(delivery.Id.Value());
        if (found != m_recipients.end()) delivery.Recipients = found->second;
        return true;
    }

private:
    RecipientMap m_recipients;
    std::unique_ptr<IForwardIterator<ViewDeliveryInfo>> m_deliveries;
};

IViewDeliveryPersistency::ViewDeliveryIterator RunDeliveryEnumeration(
    db::Connection& connection, const SelectStatement<ViewDeliveryRecipientRow>& recipients,
    const SelectStatement<ViewDeliveryInfo>& deliveries, const ParameterBinder& binder) {
    RecipientMap map = ReadRecipientMap(*RunSelect(connection, recipients, binder));
    return std::make_unique<ViewDeliveryWithRecipientsIterator>(std::move(map),
                                                                RunSelect(connection, deliveries, binder));
}

void InsertRecipients(db::Connection& connection, int32_t deliveryId, const std::set<int32_t>& users) {
    static const InsertStatement<ViewDeliveryRecipientRow> statement(
        VisitRecipientColumns, db::InsertMode::Insert, ViewDeliveryRecipientTableName());
    for (const int32_t user : users) {
        RunInsert(connection, statement, ViewDeliveryRecipientRow{user, deliveryId});
    }
}

void DeleteRecipient(db::Connection& connection, const OptionalValue<int32_t>& deliveryId, const int32_t& user) {
    static const auto statement = [] {
        DeleteStatement s(NoRowCheck, ViewDeliveryRecipientTableName());
        s.Query->SetCondition(
            MakeAndCondition(DeliveryColumnEquals(ViewDeliveryRecipientTableName(), "ViewDeliveryId"),
                             DeliveryColumnEquals(ViewDeliveryRecipientTableName(), "UserId", 102)));
        return s;
    }();
    RunDelete(connection, statement, *MakeBoundPairNode(deliveryId, user));
}

}  // namespace

ViewDeliveryPersistencySql::ViewDeliveryPersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t ViewDeliveryPersistencySql::AddViewDelivery(const ViewDeliveryInfo& delivery) {
    static const InsertStatement<ViewDeliveryInfo> statement(VisitDeliveryDataColumns, db::InsertMode::Insert,
                                                             ViewDeliveryTableName());
    return RunAtomically(*m_connection, "AddViewDelivery", [&] {
        const auto id = static_cast<int32_t>(RunInsert(*m_connection, statement, delivery));
        if (delivery.Recipients.IsPresent()) InsertRecipients(*m_connection, id, delivery.Recipients.Value());
        return id;
    });
}

void ViewDeliveryPersistencySql::InsertWithId(const ViewDeliveryInfo& delivery) {
    static const InsertStatement<ViewDeliveryInfo> statement(VisitDeliveryColumns, db::InsertMode::Insert,
                                                             ViewDeliveryTableName());
    RunAtomically(*m_connection, "InsertViewDeliveryWithId", [&] {
        RunInsert(*m_connection, statement, delivery);
        if (delivery.Recipients.IsPresent()) {
            InsertRecipients(*m_connection, delivery.Id.Value(), delivery.Recipients.Value());
        }
    });
}

void ViewDeliveryPersistencySql::ModifyViewDelivery(const ViewDeliveryInfo& delivery) {
    static const auto update = [] {
        UpdateStatement<ViewDeliveryInfo> s(MustAffectRow, VisitDeliveryDataColumns, ViewDeliveryTableName());
        s.Query->SetCondition(DeliveryColumnEquals(ViewDeliveryTableName(), "Id"));
        return s;
    }();
    static const auto storedRecipients = RecipientSelect();
    ViewDeliveryInfo merged = GetViewDelivery(delivery.Id.Value());
    merged.ApplySpecified(delivery);
    RunAtomically(*m_connection, "ModifyViewDelivery", [&] {
        RunUpdate(*m_connection, update, *MakeOptionalValueNode(merged.Id), merged);
        if (!delivery.Recipients.IsPresent()) return;
        const int32_t id = delivery.Id.Value();
        std::set<int32_t> stored = ReadRecipientMap(*RunSelect(*m_connection, storedRecipients, *MakeIntValueNode(id)))[id];
        std::set<int32_t> added;
        for (const int32_t user : delivery.Recipients.Value()) {
            if (stored.erase(user) == 0) added.insert(user);
        }
        InsertRecipients(*m_connection, id, added);
        for (const int32_t user : stored) DeleteRecipient(*m_connection, delivery.Id, user);
    });
}

void ViewDeliveryPersistencySql::RemoveViewDelivery(int32_t id) {
    static const auto recipients = [] {
        DeleteStatement s(NoRowCheck, ViewDeliveryRecipientTableName());
        s.Query->SetCondition(DeliveryColumnEquals(ViewDeliveryRecipientTableName(), "ViewDeliveryId"));
        return s;
    }();
    static const auto delivery = [] {
        DeleteStatement s(MustAffectRow, ViewDeliveryTableName());
        s.Query->SetCondition(DeliveryColumnEquals(ViewDeliveryTableName(), "Id"));
        return s;
    }();
    RunAtomically(*m_connection, "RemoveViewDelivery", [&] {
        RunDelete(*m_connection, recipients, *MakeIntValueNode(id));
        RunDelete(*m_connection, delivery, *MakeIntValueNode(id));
    });
}

ViewDeliveryInfo ViewDeliveryPersistencySql::GetViewDelivery(int32_t id) {
    static const auto statement = DeliverySelect(DeliveryColumnEquals(ViewDeliveryTableName(), "Id"));
    static const auto recipients = RecipientSelect();
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "View delivery #" << id << " not found in the database");
    RecipientMap map = ReadRecipientMap(*RunSelect(*m_connection, recipients, *MakeIntValueNode(id)));
    if (!map.empty()) row->Recipients = map.begin()->second;
    return *row;
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencySql::EnumerateUserViewDeliveries(
    int32_t userId) {
    static const auto recipients = JoinedRecipientSelect(DeliveryColumnEquals(ViewDeliveryTableName(), "UserId"));
    static const auto deliveries = DeliverySelect(DeliveryColumnEquals(ViewDeliveryTableName(), "UserId"));
    return RunDeliveryEnumeration(*m_connection, recipients, deliveries, *MakeIntValueNode(userId));
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencySql::EnumerateViewDeliveriesByView(
    int32_t viewId) {
    static const auto recipients = JoinedRecipientSelect(DeliveryColumnEquals(ViewDeliveryTableName(), "ViewId"));
    static const auto deliveries = DeliverySelect(DeliveryColumnEquals(ViewDeliveryTableName(), "ViewId"));
    return RunDeliveryEnumeration(*m_connection, recipients, deliveries, *MakeIntValueNode(viewId));
}

IViewDeliveryPersistency::ViewDeliveryIterator ViewDeliveryPersistencySql::EnumerateActiveViewDeliveries() {
    static const auto recipients = JoinedRecipientSelect(DeliveryIsActive());
    static const auto deliveries = [] {
        auto s = DeliverySelect(DeliveryIsActive());
        SetOrderByItems(*s.Query, {{ViewDeliveryTableName(), "NextSendingTime", 0}});
        return s;
    }();
    return RunDeliveryEnumeration(*m_connection, recipients, deliveries, *MakeNoValueNode());
}

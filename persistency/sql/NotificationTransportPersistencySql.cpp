/*
 * Stores partners' notification transports as rows of one table and reads them back one by one or
 * through forward iterators. Two visitor functions name the columns: the data columns Type,
 * PartnerId and Parameters, and the same three with Id in front. Each operation builds its
 * statement once in a function-local static and runs it with an id or partner id bound per call.
 * Both enumerations sort by Id, while the single lookup has no order.
 */
#include "persistency/sql/NotificationTransportPersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/KitColumnKinds.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Type is stored as the number of its enumerator. These three columns are everything the update
// writes, so a modification overwrites partner and type with whatever the record holds.
void VisitTransportDataColumns(EntityColumnVisitor& visitor, NotificationTransport& transport) {
    VisitEnumNumber(visitor, "Type", transport.Type);
    visitor.Visit("PartnerId", transport.PartnerId);
    visitor.Visit("Parameters", transport.Parameters);
}

void VisitTransportColumns(EntityColumnVisitor& visitor, NotificationTransport& transport) {
    visitor.Visit("Id", transport.Id);
    VisitTransportDataColumns(visitor, transport);
}

// Every condition in this file compares one Id-typed column with a single value bound per call.
db::ConditionNodePtr TransportColumnEquals(const char* column) {
    return MakeEqualCondition(NotificationTransportTableName(), column, db::FieldType::Id, 101);
}

// inIdOrder adds an order on Id; a null condition selects every row.
SelectStatement<NotificationTransport> TransportSelect(db::ConditionNodePtr condition, bool inIdOrder) {
    SelectStatement<NotificationTransport> s(VisitTransportColumns, NotificationTransportTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (inIdOrder) SetOrderByItems(*s.Query, {{NotificationTransportTableName(), "Id", 0}});
    return s;
}

}  // namespace

NotificationTransportPersistencySql::NotificationTransportPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

// Id is left out of the insert, and the key the insert returns is narrowed to int32_t.
int32_t NotificationTransportPersistencySql::AddNotificationTransport(const NotificationTransport& transport) {
    static const InsertStatement<NotificationTransport> statement(VisitTransportDataColumns, db::InsertMode::Insert,
                                                                  NotificationTransportTableName());
    return static_cast<int32_t>(RunInsert(*m_connection, statement, transport));
}

void NotificationTransportPersistencySql::InsertWithId(const NotificationTransport& transport) {
    static const InsertStatement<NotificationTransport> statement(VisitTransportColumns, db::InsertMode::Insert,
                                                                  NotificationTransportTableName());
    RunInsert(*m_connection, statement, transport);
}

void NotificationTransportPersistencySql::RemoveNotificationTransport(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, NotificationTransportTableName());
        s.Query->SetCondition(TransportColumnEquals("Id"));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

// The record's Id serves only as the condition, while its three data columns replace the stored
// ones.
void NotificationTransportPersistencySql::ModifyNotificationTransport(const NotificationTransport& transport) {
    static const auto statement = [] {
        UpdateStatement<NotificationTransport> s(MustAffectRow, VisitTransportDataColumns,
                                                 NotificationTransportTableName());
        s.Query->SetCondition(TransportColumnEquals("Id"));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(transport.Id), transport);
}

NotificationTransport NotificationTransportPersistencySql::GetNotificationTransport(int32_t id) {
    static const auto statement = TransportSelect(TransportColumnEquals("Id"), false);
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    // The message names only the id, never the parameter text.
    if (!row) ThrowEntityNotFound(MessageStream() << "Notification transport #" << id << " not found in the database");
    return *row;
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
NotificationTransportPersistencySql::EnumerateNotificationTransports(int32_t partnerId) {
    // Filtered by partner and sorted by Id, so a partner's transports come back in the order they
    // were stored.
    static const auto statement = TransportSelect(TransportColumnEquals("PartnerId"), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
NotificationTransportPersistencySql::EnumerateAllNotificationTransports() {
    static const auto statement = TransportSelect(nullptr, true);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

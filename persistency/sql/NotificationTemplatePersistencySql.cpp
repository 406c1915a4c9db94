/*
 * Stores notification templates as rows of one table and groups them into families by TemplateId,
 * so that each partner can hold its own row of a shared template. Nested visitor functions name
 * the columns each statement reads or writes, from name and body alone up to all five columns.
 * Every statement is built once in a function-local static and then run with values bound per
 * call. Adding with TemplateId 0 inserts the row and then sets its TemplateId to its new Id in one
 * atomic step. Modifying reads the stored row first, then either updates it in place or adds a row
 * for another partner.
 */
#include "persistency/sql/NotificationTemplatePersistencySql.h"

#include "base/MessageStream.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/KitColumnKinds.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Name and Body are the only columns ModifyNotificationTemplate writes, and both are visited as
// required non-empty text.
void VisitTemplateTextColumns(EntityColumnVisitor& visitor, NotificationTemplate& record) {
    VisitRequiredNonEmptyText(visitor, "Name", record.Name);
    VisitRequiredNonEmptyText(visitor, "Body", record.Body);
}

// Adds PartnerId. Used to insert the first row of a family, whose TemplateId
// AddNotificationTemplate fills in afterwards.
void VisitTemplateOwnerColumns(EntityColumnVisitor& visitor, NotificationTemplate& record) {
    visitor.Visit("PartnerId", record.PartnerId);
    VisitTemplateTextColumns(visitor, record);
}

// Adds TemplateId. Used to insert a row into a family that already exists.
void VisitTemplateFamilyColumns(EntityColumnVisitor& visitor, NotificationTemplate& record) {
    visitor.Visit("TemplateId", record.TemplateId);
    VisitTemplateOwnerColumns(visitor, record);
}

// Adds Id. Used by every select and by InsertWithId, which keeps the Id the record carries.
void VisitTemplateColumnsWithId(EntityColumnVisitor& visitor, NotificationTemplate& record) {
    visitor.Visit("Id", record.Id);
    VisitTemplateFamilyColumns(visitor, record);
}

void VisitTemplateIdColumn(EntityColumnVisitor& visitor, int32_t& templateId) {
    visitor.Visit("TemplateId", templateId);
}

// Builds an equality test on an Id-typed column of the template table. The value compared is bound
// when the statement runs, for example the id passed to GetNotificationTemplate.
db::ConditionNodePtr TemplateColumnEquals(const char* column, int32_t placeholder) {
    return MakeEqualCondition(NotificationTemplateTableName(), column, db::FieldType::Id, placeholder);
}

// Reads all five columns. A null condition leaves the query unfiltered, which
// EnumerateAllNotificationTemplates relies on.
SelectStatement<NotificationTemplate> TemplateSelect(db::ConditionNodePtr condition) {
    SelectStatement<NotificationTemplate> s(VisitTemplateColumnsWithId, NotificationTemplateTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

}  // namespace

// Only a pointer to the connection is kept, so the connection must outlive this object.
NotificationTemplatePersistencySql::NotificationTemplatePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t NotificationTemplatePersistencySql::AddNotificationTemplate(const NotificationTemplate& notificationTemplate) {
    // Function-local statics are built on the first call and shared by every instance and
    // connection. So they hold no per-call values; those are bound at each run.
    static const InsertStatement<NotificationTemplate> inFamily(VisitTemplateFamilyColumns, db::InsertMode::Insert,
                                                                NotificationTemplateTableName());
    static const InsertStatement<NotificationTemplate> familyStart(
        VisitTemplateOwnerColumns, db::InsertMode::Insert, NotificationTemplateTableName());
    // Writes only TemplateId, on the row whose Id equals the bound id.
    static const auto setFamily = [] {
        UpdateStatement<int32_t> s(NoRowCheck, VisitTemplateIdColumn, NotificationTemplateTableName());
        s.Query->SetCondition(TemplateColumnEquals("Id", 101));
        return s;
    }();
    // A nonzero TemplateId joins an existing family with a single insert, so no atomic step is
    // needed.
    if (notificationTemplate.TemplateId != 0) {
        return static_cast<int32_t>(RunInsert(*m_connection, inFamily, notificationTemplate));
    }
    // Example: a record with TemplateId 0 is inserted without TemplateId and gets Id 42. The
    // update then sets TemplateId 42 on row 42, making it the first row of family 42.
    return RunAtomically(*m_connection, "AddNotificationTemplate", [&] {
        const auto id = static_cast<int32_t>(RunInsert(*m_connection, familyStart, notificationTemplate));
        // The first id is the value for the Id condition; the second is the new TemplateId column
        // value.
        RunUpdate(*m_connection, setFamily, *MakeIntValueNode(id), id);
        return id;
    });
}

void NotificationTemplatePersistencySql::InsertWithId(const NotificationTemplate& notificationTemplate) {
    static const InsertStatement<NotificationTemplate> statement(VisitTemplateColumnsWithId, db::InsertMode::Insert,
                                                                 NotificationTemplateTableName());
    RunInsert(*m_connection, statement, notificationTemplate);
}

void NotificationTemplatePersistencySql::ModifyNotificationTemplate(
    const NotificationTemplate& notificationTemplate) {
    // Writes Name and Body only, so Id, TemplateId and PartnerId of the stored row stay as they
    // are.
    static const auto statement = [] {
        UpdateStatement<NotificationTemplate> s(NoRowCheck, VisitTemplateTextColumns,
                                                NotificationTemplateTableName());
        s.Query->SetCondition(TemplateColumnEquals("Id", 101));
        return s;
    }();
    // Reading first means an unknown Id ends with the not-found exception from
    // GetNotificationTemplate before anything is written.
    const NotificationTemplate stored = GetNotificationTemplate(notificationTemplate.Id);
    if (stored.TemplateId != notificationTemplate.TemplateId) {
        throw db::TriggerException("Notification template modification error: modification of templateId prohibited.",
                                   "NotificationTemplatePersistency logical exception");
    }
    // For the same partner, the row is updated in place. For another partner, the record keeps the
    // family's TemplateId and is added as a new row, leaving the stored row unchanged; with
    // TemplateId 0 that add starts a new family instead.
    if (stored.PartnerId == notificationTemplate.PartnerId) {
        RunUpdate(*m_connection, statement, *MakeIntValueNode(notificationTemplate.Id), notificationTemplate);
    } else {
        AddNotificationTemplate(notificationTemplate);
    }
}

void NotificationTemplatePersistencySql::RemoveNotificationTemplate(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, NotificationTemplateTableName());
        s.Query->SetCondition(TemplateColumnEquals("Id", 101));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

// Returns a copy of the single matching row. A missing id is reported through ThrowEntityNotFound
// with the id in the message.
NotificationTemplate NotificationTemplatePersistencySql::GetNotificationTemplate(int32_t id) {
    static const auto statement = TemplateSelect(TemplateColumnEquals("Id", 101));
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "NotificationTemplate with id= " << id
                                            << " is not found in the database");
    }
    return *row;
}

// Finds a family's row for one partner. result is written only when a row is found; on false it
// keeps what it held.
bool NotificationTemplatePersistencySql::GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId,
                                                                        NotificationTemplate& result) {
    static const auto statement = TemplateSelect(
        MakeAndCondition(TemplateColumnEquals("TemplateId", 101), TemplateColumnEquals("PartnerId", 102)));
    // The pair binds templateId first and partnerId second, in the order of the two conditions.
    auto row = SelectOne(*m_connection, statement, *MakeBoundPairNode(templateId, partnerId));
    if (!row) return false;
    result = *row;
    return true;
}

std::unique_ptr<IForwardIterator<NotificationTemplate>>
NotificationTemplatePersistencySql::EnumerateNotificationTemplates(int32_t partnerId) {
    // No ordering is set, so rows arrive in whatever order the database returns them.
    static const auto statement = TemplateSelect(TemplateColumnEquals("PartnerId", 101));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

std::unique_ptr<IForwardIterator<NotificationTemplate>>
NotificationTemplatePersistencySql::EnumerateAllNotificationTemplates() {
    // Same unordered read as above, with no filter and no bound value.
    static const auto statement = TemplateSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

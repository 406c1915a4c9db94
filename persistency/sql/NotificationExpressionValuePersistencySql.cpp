/*
 * Keeps one boolean per rule and entity in the NotificationExpressionValue table. Values can be
 * enumerated for a rule, set with insert-or-update, removed one pair at a time, or bulk-inserted
 * as new pairs. Each statement is built once as a function-local static and run on the borrowed
 * connection. The Value column is read and bound through its own pair of functions rather than the
 * plain Visit used for the ids.
 */
#include "persistency/sql/NotificationExpressionValuePersistencySql.h"

#include "db/Binders.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

void VisitExpressionValue(EntityColumnVisitor& visitor, NotificationExpressionValue& row) {
    visitor.Visit("RuleId", row.RuleId);
    visitor.Visit("EntityId", row.EntityId);
    // The reader goes through ReadRequiredBool and the binder through BindBool, both at the column
    // index n the visitor passes in.
    visitor.VisitWith(
        "Value", [&](int32_t n, const db::ResultSet& rows) { db::ReadRequiredBool(n, row.Value, rows); },
        [&](int32_t n, db::Statement& statement) { statement.BindBool(n, row.Value); });
}

db::ConditionNodePtr ExpressionValueRuleCondition() {
    // Binds the rule id at placeholder 101. RemoveExpressionValue adds the entity id at 102, so
    // its pair node binds ruleId first and entityId second.
    return MakeEqualCondition(NotificationExpressionValueTableName(), RuleIdColumnName(), db::FieldType::Id, 101);
}

}  // namespace

NotificationExpressionValuePersistencySql::NotificationExpressionValuePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

std::unique_ptr<IForwardIterator<NotificationExpressionValue>>
NotificationExpressionValuePersistencySql::EnumerateExpressionValues(int32_t ruleId) {
    static const auto statement = [] {
        SelectStatement<NotificationExpressionValue> s(VisitExpressionValue, NotificationExpressionValueTableName());
        s.Query->SetCondition(ExpressionValueRuleCondition());
        return s;
    }();
    // No ORDER BY is set, so a rule's values arrive in the database's order.
    return RunSelect(*m_connection, statement, *MakeIntValueNode(ruleId));
}

void NotificationExpressionValuePersistencySql::SetExpressionValue(int32_t ruleId, int32_t entityId, bool value) {
    static const InsertStatement<NotificationExpressionValue> statement(
        VisitExpressionValue, db::InsertMode::InsertOrUpdate, NotificationExpressionValueTableName());
    RunInsert(*m_connection, statement, NotificationExpressionValue{ruleId, entityId, value});
}

void NotificationExpressionValuePersistencySql::RemoveExpressionValue(int32_t ruleId, int32_t entityId) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, NotificationExpressionValueTableName());
        s.Query->SetCondition(MakeAndCondition(
            ExpressionValueRuleCondition(),
            MakeEqualCondition(NotificationExpressionValueTableName(), EntityIdColumnName(), db::FieldType::Quantity,
                               102)));
        return s;
    }();
    // ruleId fills placeholder 101 and entityId fills 102, matching the two conditions above.
    RunDelete(*m_connection, statement, *MakeBoundPairNode(ruleId, entityId));
}

void NotificationExpressionValuePersistencySql::BulkInsertExpressionValues(
    std::span<const NotificationExpressionValueEntry> values) {
    static const InsertStatement<NotificationExpressionValue> statement(
        VisitExpressionValue, db::InsertMode::Insert, NotificationExpressionValueTableName(), BulkInsertCollectionSize);
    BulkInsert(*m_connection, statement, "NotificationExpressionValuePersistencySql", values);
}

/*
 * Keeps one revision number per rule in the NotificationRuleState table. SetRuleRevision writes
 * with insert-or-update, so the first call creates the row and later calls replace the revision.
 * GetRuleRevision reads the value back through a single-column select on RuleId.
 */
#include "persistency/sql/NotificationRuleStatePersistencySql.h"

#include "model/NotificationRecords.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

void VisitRuleState(EntityColumnVisitor& visitor, NotificationRuleRevision& row) {
    visitor.Visit("Revision", row.Revision);
    visitor.Visit("RuleId", row.RuleId);
}

void VisitRuleRevision(EntityColumnVisitor& visitor, int32_t& revision) { visitor.Visit("Revision", revision); }

}  // namespace

NotificationRuleStatePersistencySql::NotificationRuleStatePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void NotificationRuleStatePersistencySql::SetRuleRevision(int32_t ruleId, int32_t revision) {
    // InsertOrUpdate relies on one row per rule: a second SetRuleRevision for the same rule
    // replaces the value instead of adding a row.
    static const InsertStatement<NotificationRuleRevision> statement(VisitRuleState, db::InsertMode::InsertOrUpdate,
                                                                     NotificationRuleStateTableName());
    RunInsert(*m_connection, statement, NotificationRuleRevision{ruleId, revision});
}

int32_t NotificationRuleStatePersistencySql::GetRuleRevision(int32_t ruleId) {
    static const auto statement = [] {
        SelectStatement<int32_t> s(VisitRuleRevision, NotificationRuleStateTableName());
        s.Query->SetCondition(
            MakeEqualCondition(NotificationRuleStateTableName(), RuleIdColumnName(), db::FieldType::Id, 101));
        return s;
    }();
    // A rule with no row reads as 0, so it cannot be told apart from one whose stored revision is
    // 0.
    return SelectFirstRow(*m_connection, statement, *MakeIntValueNode(ruleId)).value_or(0);
}

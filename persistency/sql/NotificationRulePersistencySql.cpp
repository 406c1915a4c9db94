/*
 * Reads and writes notification rules and the per-partner rows that switch a rule off. Every
 * statement is built once as a function-local static. Rules map to columns through one visitor:
 * the Id-less form serves AddNotificationRule and the update, the form with Id serves the selects
 * and InsertWithId. ModifyNotificationRule reads the stored rule before writing;
 * EnableNotificationRule reads the pair back after a switch-off. RemoveNotificationRule deletes
 * inactive rows and then the rule inside RunAtomically. The lookups by id throw entity-not-found,
 * while the pair lookup returns a default record instead.
 */
#include "persistency/sql/NotificationRulePersistencySql.h"

#include "base/MessageStream.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/KitColumnKinds.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Only the three defined flag bits are read back: a stored 13 reads as 5.
void VisitRuleFlags(EntityColumnVisitor& visitor, OptionalValue<RuleFlagSet>& flags) {
    visitor.VisitWith(
        "RuleFlags",
        [&](int32_t n, const db::ResultSet& row) {
            const OptionalValue<int64_t> raw = row.GetInt64(n);
            // A NULL column reads as absent Flags, which ModifyNotificationRule treats as "keep
            // the stored value" if such a record is passed back in.
            flags = raw.IsPresent() ? OptionalValue<RuleFlagSet>(RuleFlagSet::FromRaw(static_cast<uint32_t>(raw.Value())))
                                    : OptionalValue<RuleFlagSet>::Absent(RuleFlagSet());
        },
        [&](int32_t n, db::Statement& statement) {
            // Absent flags are handed to the binder as an absent value, not as 0.
            OptionalValue<uint32_t> raw;
            if (flags.IsPresent()) raw = flags.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

void VisitNotificationRuleColumns(EntityColumnVisitor& visitor, NotificationRule& rule) {
    visitor.Visit("PartnerId", rule.PartnerId);
    VisitRequiredNonEmptyText(visitor, "Name", rule.Name);
    VisitEnumNumber(visitor, "NotificationEntity", rule.Entity);
    VisitRequiredNonEmptyText(visitor, "Expression", rule.Expression);
    VisitEnumNumber(visitor, "Predicate", rule.Predicate);
    VisitRequiredNonEmptyText(visitor, "Schedule", rule.Schedule);
    VisitEnumNumber(visitor, "TransportType", rule.TransportType);
    visitor.Visit("TemplateId", rule.TemplateId);
    VisitRequiredNonEmptyText(visitor, "Recipients", rule.Recipients);
    visitor.Visit("Revision", rule.Revision);
    VisitRuleFlags(visitor, rule.Flags);
    VisitEnumNumber(visitor, "StatisticsType", rule.StatType);
}

void VisitNotificationRuleColumnsWithId(EntityColumnVisitor& visitor, NotificationRule& rule) {
    visitor.Visit("Id", rule.Id);
    VisitNotificationRuleColumns(visitor, rule);
}

void VisitInactiveRulePairColumns(EntityColumnVisitor& visitor, InactiveRule& inactive) {
    visitor.Visit("RuleId", inactive.RuleId);
    visitor.Visit("PartnerId", inactive.PartnerId);
}

void VisitInactiveRuleColumns(EntityColumnVisitor& visitor, InactiveRule& inactive) {
    visitor.Visit("Id", inactive.Id);
    VisitInactiveRulePairColumns(visitor, inactive);
}

// Every condition here compares with the Id field type; the placeholder defaults to 101.
db::ConditionNodePtr RuleColumnEquals(const std::string& table, const char* column, int32_t placeholder = 101) {
    return MakeEqualCondition(table, column, db::FieldType::Id, placeholder);
}

db::ConditionNodePtr InactivePairEquals() {
    // Binds RuleId at 101 and PartnerId at 102, matching MakeBoundPairNode(ruleId, partnerId).
    return MakeAndCondition(RuleColumnEquals(NotificationInactiveRuleTableName(), "RuleId"),
                            RuleColumnEquals(NotificationInactiveRuleTableName(), "PartnerId", 102));
}

SelectStatement<NotificationRule> RuleSelect(db::ConditionNodePtr condition) {
    SelectStatement<NotificationRule> s(VisitNotificationRuleColumnsWithId, NotificationRuleTableName());
    // A null condition selects every rule.
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

SelectStatement<InactiveRule> InactiveSelect(ColumnFunction<InactiveRule> columns, db::ConditionNodePtr condition) {
    SelectStatement<InactiveRule> s(columns, NotificationInactiveRuleTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

}  // namespace

NotificationRulePersistencySql::NotificationRulePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

int32_t NotificationRulePersistencySql::AddNotificationRule(const NotificationRule& rule) {
    static const InsertStatement<NotificationRule> statement(VisitNotificationRuleColumns, db::InsertMode::Insert,
                                                             NotificationRuleTableName());
    // Id is not written. No probe is passed, unlike the SES and queue inserts, and the result is
    // narrowed to int32_t.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, rule));
}

void NotificationRulePersistencySql::InsertWithId(const NotificationRule& rule) {
    // Uses the column list that includes Id, so the record's own Id is inserted.
    static const InsertStatement<NotificationRule> statement(VisitNotificationRuleColumnsWithId,
                                                             db::InsertMode::Insert, NotificationRuleTableName());
    RunInsert(*m_connection, statement, rule);
}

void NotificationRulePersistencySql::ModifyNotificationRule(const NotificationRule& rule) {
    static const auto statement = [] {
        UpdateStatement<NotificationRule> s(MustAffectRow, VisitNotificationRuleColumns, NotificationRuleTableName());
        s.Query->SetCondition(RuleColumnEquals(NotificationRuleTableName(), "Id"));
        return s;
    }();
    // Throws entity-not-found for an unknown Id before anything is written.
    const NotificationRule stored = GetNotificationRule(rule.Id);
    NotificationRule overlaid = rule;
    overlaid.Enabled = stored.Enabled;
    // Example: a record with no Revision and Flags 5 keeps the stored revision and writes flags 5.
    if (!rule.Revision.IsPresent()) overlaid.Revision = stored.Revision;
    if (!rule.Flags.IsPresent()) overlaid.Flags = stored.Flags;
    // The Id fills placeholder 101 of the Id condition, and every mapped column is rewritten from
    // overlaid.
    RunUpdate(*m_connection, statement, *MakeIntValueNode(overlaid.Id), overlaid);
}

void NotificationRulePersistencySql::RemoveNotificationRule(int32_t ruleId) {
    static const auto inactiveRows = [] {
        DeleteStatement s(NoRowCheck, NotificationInactiveRuleTableName());
        s.Query->SetCondition(RuleColumnEquals(NotificationInactiveRuleTableName(), "RuleId"));
        return s;
    }();
    static const auto ruleRow = [] {
        DeleteStatement s(MustAffectRow, NotificationRuleTableName());
        s.Query->SetCondition(RuleColumnEquals(NotificationRuleTableName(), "Id"));
        return s;
    }();
    // Inactive rows go first because they reference the rule. Deleting the rule while they remain
    // would break that reference.
    RunAtomically(*m_connection, "RemoveNotificationRule", [&] {
        RunDelete(*m_connection, inactiveRows, *MakeIntValueNode(ruleId));
        RunDelete(*m_connection, ruleRow, *MakeIntValueNode(ruleId));
    });
}

NotificationRule NotificationRulePersistencySql::GetNotificationRule(int32_t ruleId) {
    static const auto statement = RuleSelect(RuleColumnEquals(NotificationRuleTableName(), "Id"));
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(ruleId));
    if (!row) ThrowEntityNotFound(MessageStream() << "NotificationRule #" << ruleId << " not found in the database.");
    return *row;
}

void NotificationRulePersistencySql::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    // A partner's "off" state is the presence of a pair row: switching on deletes it and switching
    // off inserts it.
    static const auto switchOn = [] {
        DeleteStatement s(NoRowCheck, NotificationInactiveRuleTableName());
        s.Query->SetCondition(InactivePairEquals());
        return s;
    }();
    static const InsertStatement<InactiveRule> switchOff(VisitInactiveRulePairColumns, db::InsertMode::InsertIgnore,
                                                         NotificationInactiveRuleTableName());
    if (enable) {
        RunDelete(*m_connection, switchOn, *MakeBoundPairNode(ruleId, partnerId));
        return;
    }
    InactiveRule pair;
    pair.RuleId = ruleId;
    pair.PartnerId = partnerId;
    RunInsert(*m_connection, switchOff, pair);
    // The skipping insert drops a row that breaks a reference, not only a
    // repeated pair: the row must be there now.
    if (!IsNotificationRuleInactive(ruleId, partnerId)) {
        throw db::ForeignKeyConstraintException((MessageStream()
                                                 << "NotificationRule #" << ruleId
                                                 << " can not be switched off for partner #" << partnerId
                                                 << ": the rule or the partner is not stored")
                                                    .GetText(),
                                                "");
    }
}

std::unique_ptr<IForwardIterator<NotificationRule>> NotificationRulePersistencySql::EnumerateNotificationRules(
    int32_t partnerId) {
    // Matches the PartnerId column with no ORDER BY.
    static const auto statement = RuleSelect(RuleColumnEquals(NotificationRuleTableName(), "PartnerId"));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

std::unique_ptr<IForwardIterator<NotificationRule>> NotificationRulePersistencySql::EnumerateAllNotificationRules() {
    static const auto statement = RuleSelect(nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

bool NotificationRulePersistencySql::IsNotificationRuleInactive(int32_t ruleId, int32_t partnerId) {
    // Reads only the pair columns, since only whether a row exists matters.
    static const auto statement = InactiveSelect(VisitInactiveRulePairColumns, InactivePairEquals());
    return SelectOne(*m_connection, statement, *MakeBoundPairNode(ruleId, partnerId)).has_value();
}

std::unique_ptr<IForwardIterator<InactiveRule>> NotificationRulePersistencySql::EnumerateAllInactiveNotificationRules() {
    static const auto statement = InactiveSelect(VisitInactiveRuleColumns, nullptr);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

InactiveRule NotificationRulePersistencySql::GetInactiveNotificationRule(int32_t ruleId, int32_t partnerId) {
    static const auto statement = InactiveSelect(VisitInactiveRuleColumns, InactivePairEquals());
    // A missing pair yields the default record rather than an exception, unlike the lookup by id
    // below.
    return SelectOne(*m_connection, statement, *MakeBoundPairNode(ruleId, partnerId)).value_or(InactiveRule{});
}

InactiveRule NotificationRulePersistencySql::GetInactiveNotificationRuleById(int32_t id) {
    static const auto statement =
        InactiveSelect(VisitInactiveRuleColumns, RuleColumnEquals(NotificationInactiveRuleTableName(), "Id"));
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "NotificationInactiveRule #" << id << " not found in the database.");
    }
    return *row;
}

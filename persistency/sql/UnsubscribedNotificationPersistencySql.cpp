/*
 * Stores which e-mail addresses have unsubscribed from which notification rule, one row per
 * address and rule pair. Each method builds its statement once as a function-local static and runs
 * it on the borrowed connection. Removals can match the pair or the address alone, and the
 * enumeration returns the addresses for one rule.
 */
#include "persistency/sql/UnsubscribedNotificationPersistencySql.h"

#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/TextLength.h"

namespace {

// Only the insert uses this row; the select reads the address column alone into a plain string.
struct UnsubscriptionRow {
    std::string EmailAddress;
    int32_t RuleId = 0;
};

// Character limit for EmailAddress, applied in Unsubscribe through RequireTextLength.
constexpr size_t kUnsubscribedAddressLength = 255;

void VisitUnsubscriptionColumns(EntityColumnVisitor& visitor, UnsubscriptionRow& row) {
    visitor.Visit("EmailAddress", row.EmailAddress);
    visitor.Visit("RuleId", row.RuleId);
}

void VisitUnsubscribedAddressColumn(EntityColumnVisitor& visitor, std::string& address) {
    visitor.Visit("EmailAddress", address);
}

db::ConditionNodePtr UnsubscribedAddressEquals() {
    return MakeEqualCondition(UnsubscribedNotificationTableName(), "EmailAddress", db::FieldType::Text, 101);
}

}  // namespace

UnsubscribedNotificationPersistencySql::UnsubscribedNotificationPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void UnsubscribedNotificationPersistencySql::Unsubscribe(const std::string& emailAddress, int32_t ruleId) {
    static const InsertStatement<UnsubscriptionRow> statement(
        VisitUnsubscriptionColumns, db::InsertMode::InsertIgnore, UnsubscribedNotificationTableName());
    // Checked before the ignore-mode insert, which could otherwise store the address cut. An
    // address of 255 characters passes, and one of 256 throws CheckConstraintException.
    RequireTextLength(UnsubscribedNotificationTableName(), "EmailAddress", emailAddress, kUnsubscribedAddressLength);
    RunInsert(*m_connection, statement, UnsubscriptionRow{emailAddress, ruleId});
}

void UnsubscribedNotificationPersistencySql::RemoveUnsubscription(const std::string& emailAddress, int32_t ruleId) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, UnsubscribedNotificationTableName());
        s.Query->SetCondition(MakeAndCondition(
            UnsubscribedAddressEquals(),
            MakeEqualCondition(UnsubscribedNotificationTableName(), "RuleId", db::FieldType::Integer, 102)));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeBoundPairNode(emailAddress, ruleId));
}

void UnsubscribedNotificationPersistencySql::RemoveEmailUnsubscription(const std::string& emailAddress) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, UnsubscribedNotificationTableName());
        // Matches on the address alone, so the address's row for every rule is deleted.
        s.Query->SetCondition(UnsubscribedAddressEquals());
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeStringValueNode(emailAddress));
}

std::unique_ptr<IForwardIterator<std::string>>
UnsubscribedNotificationPersistencySql::EnumerateUnsubscribedEmailAddresses(int32_t ruleId) {
    static const auto statement = [] {
        SelectStatement<std::string> s(VisitUnsubscribedAddressColumn, UnsubscribedNotificationTableName());
        // No ORDER BY is set, so addresses come back in the database's order.
        s.Query->SetCondition(
            MakeEqualCondition(UnsubscribedNotificationTableName(), "RuleId", db::FieldType::Integer, 101));
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeIntValueNode(ruleId));
}

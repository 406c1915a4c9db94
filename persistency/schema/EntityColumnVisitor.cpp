/*
 * One visitor type walks an entity's columns in one of three modes picked by its constructor:
 * reading a result row, binding statement parameters, or collecting column names. Each Visit
 * overload hands VisitWith a reader lambda and a binder lambda for its field type. The read and
 * bind modes number columns through a counter the caller owns, so several visits, or several
 * visitors sharing one counter, continue a single numbering. The visitor holds a row only for
 * reading, a statement only for binding, and a name list only for collecting.
 */
#include "persistency/schema/EntityColumnVisitor.h"

#include <limits>

#include "db/Binders.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ColumnFunctions.h"

// Stores the row's address, so the result set must outlive the visitor.
EntityColumnVisitor::EntityColumnVisitor(uint32_t* counter, const db::ResultSet& row)
    : m_mode(Mode::Read), m_counter(counter), m_row(&row) {}

EntityColumnVisitor::EntityColumnVisitor(uint32_t* counter, db::Statement& statement)
    : m_mode(Mode::Bind), m_counter(counter), m_statement(&statement) {}

// The name list is held by pointer and appended to, never cleared.
EntityColumnVisitor::EntityColumnVisitor(std::string prefix, std::vector<std::string>& names)
    : m_mode(Mode::Collect), m_prefix(std::move(prefix)), m_names(&names) {}

// Post-increment hands out the current number and advances the caller's counter, so consecutive
// visits get consecutive columns. A counter past 2147483647 throws, because every reader and
// binder takes an int32_t.
int32_t EntityColumnVisitor::TakeNumber() {
    const uint32_t number = (*m_counter)++;
    if (number > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        throw db::DbException("Column number " + std::to_string(number) + " is out of range.");
    }
    return static_cast<int32_t>(number);
}

// With prefix "p" and column "Id" the name is "p.Id"; an empty prefix gives "Id".
void EntityColumnVisitor::Collect(const char* column) {
    m_names->push_back(m_prefix.empty() ? std::string(column) : m_prefix + "." + column);
}

// Uses the local reader, which takes the low 32 bits and gives 0 for NULL, and the sign-extending
// binder.
void EntityColumnVisitor::Visit(const char* column, int32_t& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { ReadRequiredInt32(n, value, row); },
        [&](int32_t n, db::Statement& statement) { BindInt32(n, value, statement); });
}

void EntityColumnVisitor::Visit(const char* column, OptionalValue<int32_t>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalInt32(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalInt32(n, value, statement); });
}

// Unsigned values read through the local low-32-bit reader, which unsets the value on NULL.
void EntityColumnVisitor::Visit(const char* column, OptionalValue<uint32_t>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { ReadOptionalUInt32(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalUInt32(n, value, statement); });
}

void EntityColumnVisitor::Visit(const char* column, int64_t& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { ReadRequiredInt64(n, value, row); },
        [&](int32_t n, db::Statement& statement) { BindInt64(n, value, statement); });
}

void EntityColumnVisitor::Visit(const char* column, OptionalValue<int64_t>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalInt64(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalInt64(n, value, statement); });
}

// A plain string binds with SetString, with no NULL for an empty value.
void EntityColumnVisitor::Visit(const char* column, std::string& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadString(n, value, row); },
        [&](int32_t n, db::Statement& statement) { statement.SetString(n, value); });
}

void EntityColumnVisitor::Visit(const char* column, OptionalValue<std::string>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalText(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalString(n, value, statement); });
}

void EntityColumnVisitor::Visit(const char* column, OptionalNonEmptyString& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalString(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalNonEmptyString(n, value, statement); });
}

// Shares its reader and binder names with the OptionalNonEmptyString overload. The nested optional
// type picks different overloads of them.
void EntityColumnVisitor::Visit(const char* column, OptionalValue<OptionalNonEmptyString>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalString(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalNonEmptyString(n, value, statement); });
}

void EntityColumnVisitor::Visit(const char* column, OptionalValue<UnixTime>& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadOptionalTime(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindOptionalTime(n, value, statement); });
}

// A required time is read as an integer column converted to UnixTime.
void EntityColumnVisitor::Visit(const char* column, UnixTime& value) {
    VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadIntegerAs(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindTime(n, value, statement); });
}

// -1 stands for "no limit" and is stored as NULL, and NULL reads back as -1. Any other value, e.g.
// 100, is stored and read as itself, narrowed to 32 bits on the way back.
void EntityColumnVisitor::VisitLimit(const char* column, int32_t& value) {
    VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& row) {
            const OptionalValue<int64_t> stored = row.GetInt64(n);
            value = stored.IsPresent() ? static_cast<int32_t>(stored.Value()) : -1;
        },
        [&](int32_t n, db::Statement& statement) {
            if (value == -1) {
                statement.SetNull(n);
            } else {
                statement.SetInt64(n, value);
            }
        });
}

/*
 * Routes each condition value type to the statement's matching bind call, and wraps a caller's
 * variables in a BoundValuesBinder that keeps only their addresses. Because only addresses are
 * kept, Bind reads each variable's value at the moment it runs, not when the binder was made. The
 * last three builders start delete, select and update descriptions over one table.
 */
#include "persistency/schema/ParameterBinder.h"

#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"

void BindConditionValue(int32_t number, const int32_t& value, db::Statement& statement) {
    BindInt32(number, value, statement);
}

void BindConditionValue(int32_t number, const int64_t& value, db::Statement& statement) {
    BindInt64(number, value, statement);
}

void BindConditionValue(int32_t number, const std::string& value, db::Statement& statement) {
    statement.SetString(number, value);
}

void BindConditionValue(int32_t number, const bool& value, db::Statement& statement) {
    db::BindBool(number, value, statement);
}

// The statement receives Seconds(), so only the second count of the time is stored.
void BindConditionValue(int32_t number, const UnixTime& value, db::Statement& statement) {
    statement.SetTime(number, value.Seconds());
}

void BindConditionValue(int32_t number, const OptionalValue<int32_t>& value, db::Statement& statement) {
    db::BindOptionalInt32(number, value, statement);
}

void BindConditionValue(int32_t number, const OptionalValue<std::string>& value, db::Statement& statement) {
    db::BindOptionalString(number, value, statement);
}

// BindAll expands over an empty index list here, so Bind sets no parameter at all; that is why its
// statement argument is marked maybe_unused.
ParameterBinderPtr MakeNoValueNode() { return std::make_unique<BoundValuesBinder<>>(); }

// The variable binds to ?101 on each Bind with whatever it holds then, so a caller may change it
// between runs of the same statement.
ParameterBinderPtr MakeIntValueNode(const int32_t& value) {
    return std::make_unique<BoundValuesBinder<int32_t>>(value);
}

ParameterBinderPtr MakeStringValueNode(const std::string& value) {
    return std::make_unique<BoundValuesBinder<std::string>>(value);
}

ParameterBinderPtr MakeOptionalValueNode(const OptionalValue<int32_t>& value) {
    return std::make_unique<BoundValuesBinder<OptionalValue<int32_t>>>(value);
}

ParameterBinderPtr MakeTimeValueNode(const UnixTime& value) {
    return std::make_unique<BoundValuesBinder<UnixTime>>(value);
}

// Returns a delete description; the select and update builders below keep the caller's column
// order.
std::unique_ptr<db::DeleteQuery> MakeTableNode(const std::string& table) {
    return std::make_unique<db::DeleteQuery>(table);
}

std::unique_ptr<db::SelectQuery> MakeColumnListNode(const std::string& table, const std::vector<std::string>& columns) {
    return std::make_unique<db::SelectQuery>(table, columns);
}

std::unique_ptr<db::UpdateQuery> MakeTableColumnsNode(const std::string& table,
                                                      const std::vector<std::string>& columns) {
    return std::make_unique<db::UpdateQuery>(table, columns);
}

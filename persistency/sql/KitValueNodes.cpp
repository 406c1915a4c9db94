/*
 * Gives optional boolean columns a binder and a column kind that pairs db::ReadBool for reading
 * with BindOptionalBool for writing, so both directions use the same mapping between unset and
 * NULL.
 */
#include "persistency/sql/KitValueNodes.h"

#include "db/Binders.h"

void BindOptionalBool(int32_t number, const OptionalValue<bool>& value, db::Statement& statement) {
    if (value.IsPresent()) {
        statement.BindBool(number, value.Value());
    } else {
        statement.BindNull(number);
    }
}

void VisitOptionalBool(EntityColumnVisitor& visitor, const char* column, OptionalValue<bool>& value) {
    visitor.VisitWith(
        column, [&](int32_t n, const db::ResultSet& rows) { db::ReadBool(n, value, rows); },
        [&](int32_t n, db::Statement& statement) { BindOptionalBool(n, value, statement); });
}

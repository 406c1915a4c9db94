#pragma once

#include <cstdint>

#include "core/logging/OptionalNonEmptyString.h"
#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/ParameterBinder.h"

// Column kinds shared by the SQL persistency classes beyond the visitor's own.

// A NOT NULL text held as OptionalNonEmptyString: an unset value is refused
// when bound (before the statement runs), an empty stored text when read.
inline void VisitRequiredNonEmptyText(EntityColumnVisitor& visitor, const char* column, OptionalNonEmptyString& value) {
    visitor.VisitWith(
        column, [&](int32_t n, const db::ResultSet& row) { db::ReadRequiredNonEmptyString(n, value, row); },
        [&](int32_t n, db::Statement& statement) { db::BindRequiredNonEmptyString(n, value, statement); });
}

// An enumeration stored as its number; NULL reads as 0 after the assertion.
template <typename E>
void VisitEnumNumber(EntityColumnVisitor& visitor, const char* column, E& value) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& row) {
            int32_t raw = 0;
            ReadRequiredInt32(n, raw, row);
            value = static_cast<E>(raw);
        },
        [&](int32_t n, db::Statement& statement) { BindInt32(n, static_cast<int32_t>(value), statement); });
}

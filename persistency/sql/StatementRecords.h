#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/QueryDescription.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/ParameterBinder.h"

// The statements of the SQL persistency classes. Each operation keeps its
// statements in function-local statics, built on the first call and only
// read afterwards, so descriptions and their cache keys are made once per
// process.

// Visits every stored column of a record in one fixed order; the same
// function lists the columns, binds a record and reads a row.
template <typename R>
using ColumnFunction = void (*)(EntityColumnVisitor&, R&);

// Whether an update or delete must match at least one row.
enum CheckMode : int32_t { NoRowCheck = 0, MustAffectRow = 1 };

// The column names a column function visits, on a default record.
template <typename R>
std::vector<std::string> CollectColumns(ColumnFunction<R> columns) {
    std::vector<std::string> names;
    EntityColumnVisitor visitor(std::string(), names);
    R record{};
    columns(visitor, record);
    return names;
}

template <typename R>
struct SelectStatement {
    SelectStatement(ColumnFunction<R> columns, const std::string& table)
        : Columns(columns), Query(MakeColumnListNode(table, CollectColumns(columns))) {}

    ColumnFunction<R> Columns;
    std::unique_ptr<db::SelectQuery> Query;
};

template <typename R>
struct InsertStatement {
    InsertStatement(ColumnFunction<R> columns, int32_t mode, const std::string& table, int32_t rowCount = 1)
        : Columns(columns), Query(mode, table, CollectColumns(columns), rowCount) {}

    // A plain insert repeated after the server went away mid-statement may
    // write its row twice; the other modes write the same row again.
    bool IsIdempotent() const { return Query.Mode() != db::InsertMode::Insert; }

    ColumnFunction<R> Columns;
    db::InsertQuery Query;
};

template <typename R>
struct UpdateStatement {
    UpdateStatement(CheckMode check, ColumnFunction<R> columns, const std::string& table)
        : Check(check), Columns(columns), Query(MakeTableColumnsNode(table, CollectColumns(columns))) {}

    CheckMode Check;
    ColumnFunction<R> Columns;
    std::unique_ptr<db::UpdateQuery> Query;
};

struct DeleteStatement {
    DeleteStatement(CheckMode check, const std::string& table) : Check(check), Query(MakeTableNode(table)) {}

    CheckMode Check;
    std::unique_ptr<db::DeleteQuery> Query;
};

// Other names the same records go by.
template <typename R>
using SelectEntry = SelectStatement<R>;
template <typename R>
using InsertEntry = InsertStatement<R>;
template <typename R>
using UpdateEntry = UpdateStatement<R>;
using DeleteEntry = DeleteStatement;
